#pragma once
// IMissionBase: the logic of one guided mission. A component that implements it, on a
// mission's `missionObject`, is found by the MissionManager at creation; once the mission is
// started (MissionManager::NextMission) MissionStartListener runs every frame for the rest
// of the run, from the frame hub, until its component is destroyed.

namespace sweetshop {

class IMissionBase {
 public:
  virtual ~IMissionBase() = default;
  virtual void MissionStartListener() = 0;

 protected:
  IMissionBase() = default;
  IMissionBase(const IMissionBase&) = default;
  IMissionBase& operator=(const IMissionBase&) = default;
};

}  // namespace sweetshop
