/*
 * Adds up the money in a data directory's files by parsing them directly. ReadMoneyBooks takes the
 * save first, because its raw text is needed again to judge a transfer record found in the
 * preferences. It then sums the piles, settles that record on an in-memory copy and sums again,
 * and finally checks that the profile parses. Trouble with one file becomes a line in `problems`
 * and reading goes on with the next, so a file that does not parse leaves its figures at zero.
 * FormatMoneyBooks prints the result as one line.
 */
#include "state/MoneyBooks.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <map>
#include <optional>
#include <variant>

#include "engine/core/Storage.h"
#include "engine/prefs/Prefs.h"
#include "state/GameManager.h"
#include "state/MoneyPileKeys.h"
#include "state/SaveData.h"
#include "state/Transfer.h"

namespace sweetshop {
namespace fs = std::filesystem;

namespace {

using Json = nlohmann::json;
using Entries = std::map<std::string, Prefs::Value, std::less<>>;

// The file's text; nullopt when it is missing or unreadable (the latter noted as a problem).
std::optional<std::string> Text(const fs::path& file, MoneyBooks& books) {
  std::string error;
  ReadStatus status = ReadStatus::Ok;
  std::optional<std::string> text = ReadDataFile(file, &error, &status);
  if (!text && status != ReadStatus::Missing) books.problems.push_back(error);
  return text;
}

// The unsigned case comes first because is_number_integer() is true for unsigned values too:
// 18446744073709551615 fetched as a signed 64-bit number would turn into -1 and pass the range
// check. 2147483648 gives nullopt, and so does 5.0, which is held as a float.
std::optional<std::int32_t> Int32Of(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
      return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  if (!value.is_number_integer()) return std::nullopt;
  const auto number = value.get<std::int64_t>();
  if (number < std::numeric_limits<std::int32_t>::min() ||
      number > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(number);
}

// The store's entries as Prefs reads them: a JSON object of 32-bit ints and strings.
std::optional<Entries> PrefsEntries(const fs::path& file, const std::string& text,
                                    MoneyBooks& books) {
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::exception& e) {
    books.problems.push_back(fmt::format("{}: not valid JSON ({})", file.string(), e.what()));
    return std::nullopt;
  }
  if (!root.is_object()) {
    books.problems.push_back(fmt::format("{}: not a JSON object", file.string()));
    return std::nullopt;
  }
  Entries entries;
  for (const auto& [key, value] : root.items()) {
    if (value.is_string()) {
      entries.emplace(key, value.get<std::string>());
    } else if (std::optional<std::int32_t> number = Int32Of(value)) {
      entries.emplace(key, *number);
    } else {
      books.problems.push_back(
          fmt::format("{}: \"{}\" is neither a 32-bit int nor a string", file.string(), key));
      // One bad value rejects the whole store, so its piles count as nothing rather than as a
      // partial sum.
      return std::nullopt;
    }
  }
  return entries;
}

}  // namespace

MoneyBooks ReadMoneyBooks(const fs::path& directory) {
  MoneyBooks books;

  const fs::path saveFile = directory / SaveData::kFileName;
  const std::optional<std::string> saveText = Text(saveFile, books);
  if (saveText) {
    std::string problem;
    if (std::optional<SaveData> data = SaveData::FromJson(*saveText, &problem)) {
      books.money = data->playerMoney;
      books.reached = data->levelCount;
      // Level() returns null only outside 1 to 3, so the dereference needs these bounds. A level
      // without saveNodes was never played and owes nothing; an empty list still counts as played.
      // Level 1 with 150 offline seconds at offline level 0 earns 3 a minute for 2 whole minutes,
      // so 6, under its cap of 70.
      for (std::int32_t id = 1; id <= 3; ++id) {
        const GameLevel& level = *data->Level(id);
        if (level.saveNodes) books.owed += GameManager::OffLineMoneyOf(id, level);
      }
    } else {
      books.problems.push_back(fmt::format("{}: {}", saveFile.string(), problem));
    }
  }

  const fs::path prefsFile = directory / Prefs::kFileName;
  if (const std::optional<std::string> text = Text(prefsFile, books)) {
    if (std::optional<Entries> entries = PrefsEntries(prefsFile, *text, books)) {
      // Summed in 64 bits, since many 32-bit piles can exceed one. A string under a pile key adds
      // nothing.
      auto pileSum = [](const Entries& all) {
        std::int64_t sum = 0;
        for (const auto& [key, value] : all) {
          if (const auto* number = std::get_if<std::int32_t>(&value);
              number != nullptr && IsMoneyPileKey(key))
            sum += *number;
        }
        return sum;
      };
      // Taken before the record is settled, because the undo below changes the entries. A pile
      // stored as 0 that the undo sets back to 25 gives found 0, piles 25 and inFlight 25.
      const std::int64_t found = pileSum(*entries);
      if (auto record = entries->find(kTransferKey); record != entries->end()) {
        const auto* recordText = std::get_if<std::string>(&record->second);
        std::string problem = "not a text";
        std::optional<TransferRecord> parsed =
            recordText != nullptr ? TransferRecord::FromText(*recordText, &problem) : std::nullopt;
        // A record that cannot be parsed leaves the entries as stored and `transfer` at "none".
        // Otherwise Judge gets the save's text as read, even if it failed to parse as a save, or
        // nullopt when no text could be read.
        if (!parsed) {
          books.problems.push_back(
              fmt::format("{}: the transfer record: {}", prefsFile.string(), problem));
        } else if (Judge(*parsed, saveText ? std::optional<std::string_view>(*saveText)
                                           : std::nullopt) == Settlement::Undo) {
          books.transfer = "undo";
          // A change without a value means the key did not exist before the transfer, so it is
          // erased instead of set to 0.
          for (const Prefs::Change& change : parsed->undo) {
            if (change.value) {
              (*entries)[change.key] = *change.value;
            } else {
              entries->erase(change.key);
            }
          }
        } else {
          books.transfer = "stand";
        }
      }
      books.piles = pileSum(*entries);
      books.inFlight = books.piles - found;
    }
  }

  // The profile adds no figure to the books; it is only checked for being a JSON object.
  const fs::path profileFile = directory / "SaveData" / "GameData.json";
  if (const std::optional<std::string> text = Text(profileFile, books)) {
    try {
      if (!Json::parse(*text).is_object())
        books.problems.push_back(fmt::format("{}: not a JSON object", profileFile.string()));
    } catch (const Json::exception& e) {
      books.problems.push_back(
          fmt::format("{}: not valid JSON ({})", profileFile.string(), e.what()));
    }
  }
  return books;
}

std::string FormatMoneyBooks(const MoneyBooks& books) {
  std::string line =
      fmt::format("files={} money={} piles={} inflight={} owed={} total={} transfer={} reached={}",
                  books.problems.empty() ? "ok" : "broken", books.money, books.piles,
                  books.inFlight, books.owed, books.total(), books.transfer, books.reached);
  // Problem texts can contain spaces, so they follow the fixed fields, each with its own "
  // problem=" mark.
  for (const std::string& problem : books.problems) line += " problem=" + problem;
  return line;
}

}  // namespace sweetshop
