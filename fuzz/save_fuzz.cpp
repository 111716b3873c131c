// The save file's reader. Any bytes either read as a record or are refused with a reason; a
// record that reads writes back to text that reads as the same record, without doubts, and
// writes the same bytes again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "state/SaveData.h"

using sweetshop::SaveData;
using sweetshop::fuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string problem;
  std::vector<std::string> doubts;
  const std::optional<SaveData> record = SaveData::FromJson(text, &problem, &doubts);
  if (!record) {
    if (problem.empty()) Fail("a save was refused without a reason");
    return 0;
  }
  const std::string written = SaveData::ToJson(*record);
  std::string again;
  std::vector<std::string> ownDoubts;
  const std::optional<SaveData> reread = SaveData::FromJson(written, &again, &ownDoubts);
  if (!reread) Fail("the game's own save text does not read back");
  if (!(*reread == *record)) Fail("a record read back from its own text differs");
  if (!ownDoubts.empty()) Fail("the game's own save text raises doubts");
  if (SaveData::ToJson(*reread) != written) Fail("one record gave two texts");
  return 0;
}
