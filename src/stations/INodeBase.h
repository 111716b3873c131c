#pragma once
// INodeBase: the contract between a station node and the station's working component (the
// counter, a machine, a mixing machine, a staff worker).
//
// The component attaches itself in its creation step with StageNode::Set(this), which calls
// the three operations at once, in the declaration order below, with the levels the node holds
// then. Afterwards the node calls each one when the matching level rises. A component must be
// a Component as well (the node keeps a checked handle to it, not a pointer).

namespace sweetshop {

class INodeBase {
 public:
  virtual ~INodeBase() = default;

  // The station is now at level i (1 after the first purchase).
  virtual void LevelUp(int i) = 0;
  // The station's capacity level is now i.
  virtual void CapticalLevelUp(int i) = 0;
  // The station's speed level is now i.
  virtual void SpeedLevelUp(int i) = 0;

 protected:
  INodeBase() = default;
  INodeBase(const INodeBase&) = default;
  INodeBase& operator=(const INodeBase&) = default;
};

}  // namespace sweetshop
