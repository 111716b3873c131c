/*
 * Mirrors an in-memory map of ints and strings to one JSON file. Load fills the map, and SetBroken
 * takes over when the content is unusable; lookups then touch just the map. Setters and deletions
 * mark memory as ahead and go through SaveSoon, which queues one batched write, while Commit calls
 * Save directly and can roll the map back. Both routes end in Save, which writes the whole map.
 * The flags carry the state between them: unsaved_ for memory ahead of the file, writeWaiting_ for
 * a queued callback, writeBlocked_ for a file that must not be replaced.
 */
#include "engine/prefs/Prefs.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <memory>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/Storage.h"

namespace sweetshop {
namespace fs = std::filesystem;

namespace {

// RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF. The JSON writer refuses
// the same strings, so what is stored can always be saved and read back unchanged.
bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  while (i < n) {
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    int tail = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // A lead of 0x80..0xBF is a stray continuation byte, and 0xC0 or 0xC1 could start only an
    // overlong form, so both fall through to the final refusal.
    if (lead >= 0xC2 && lead <= 0xDF) {
      tail = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      tail = 2;
      // E0 A0 80 is U+0800, the first code point that needs three bytes; ED 9F BF is U+D7FF, the
      // last one before the surrogates.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      tail = 3;
      // F0 90 80 80 is U+10000 and F4 8F BF BF is U+10FFFF, the two ends of the four-byte range.
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // n - i counts the lead byte too, hence <=. For a text ending in E2 82, n - i is 2 and tail is
    // 2, so it is refused before the code below reads past the end.
    if (n - i <= static_cast<std::size_t>(tail)) return false;
    // Only the first continuation byte has a narrowed range.
    if (byte(i + 1) < low || byte(i + 1) > high) return false;
    for (int k = 2; k <= tail; ++k) {
      const unsigned char next = byte(i + static_cast<std::size_t>(k));
      if (next < 0x80 || next > 0xBF) return false;
    }
    i += static_cast<std::size_t>(tail) + 1;
  }
  return true;
}

// An integer within the 32-bit range, read without a narrowing cast.
std::optional<std::int32_t> Int32Of(const nlohmann::json& value) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  // Unsigned must be tested first: is_number_integer is also true for unsigned values, and reading
  // 18446744073709551615 as int64 would give -1, which passes the range check.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(kMax)) return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < kMin || number > kMax) return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  // Floating-point numbers end here, even 1.0, along with booleans, null, arrays and objects.
  return std::nullopt;
}

// Files written by every store, for Prefs::fileWrites.
std::uint64_t writesMade = 0;

}  // namespace

Prefs::Prefs(fs::path file) : file_(std::move(file)) {
  Load();
}

Prefs::~Prefs() {
  // Only a store that goes away in the middle of a frame has a write waiting.
  if (writeWaiting_) {
    // The queued callback captures this object, so it must be gone before the object is.
    DropBatchedWrite(this);
    if (unsaved_) Save();
  }
}

std::uint64_t Prefs::fileWrites() {
  return writesMade;
}

void Prefs::SaveSoon() {
  // Both flags are set before the call because outside a frame the callback runs inside it.
  // Setting writeWaiting_ afterwards would leave it true with nothing queued, and later changes
  // would return early without a write.
  unsaved_ = true;
  if (writeWaiting_) return;
  writeWaiting_ = true;
  WriteWhenBatchEnds(this, [this] {
    writeWaiting_ = false;
    // A Commit or Save earlier in the frame may already have written everything.
    if (unsaved_) Save();
  });
}

Prefs& Prefs::Instance() {
  static std::unique_ptr<Prefs> instance;
  fs::path wanted = ResolveDataDirectory() / kFileName;
  if (instance == nullptr || instance->file_ != wanted) {
    DataDirectory();  // create it, or report why it cannot be
    if (instance == nullptr) {
      instance = std::make_unique<Prefs>(std::move(wanted));
    } else {
      instance->Open(std::move(wanted));
    }
  }
  return *instance;
}

void Prefs::Open(fs::path file) {
  // One last try for a change the old file never received.
  if (unsaved_) Save();
  file_ = std::move(file);
  values_.clear();
  unsaved_ = false;
  writeBlocked_ = false;
  Load();
}

void Prefs::Load() {
  std::string error;
  ReadStatus status = ReadStatus::Ok;
  std::optional<std::string> text = ReadDataFile(file_, &error, &status);
  // An absent file returns with writing still allowed, so the first change creates it.
  if (status == ReadStatus::Missing) return;
  if (status == ReadStatus::NoFolder) {
    // Nothing to keep and nowhere to write.
    writeBlocked_ = true;
    Log::Error("storage: {}; preferences stay in memory and are not saved until the next start",
               error);
    return;
  }
  if (status == ReadStatus::Refused) {
    // Not a file of ours (a FIFO, a device, far too big): moving it would take it from
    // whoever put it there, and writing would replace it. Left as it is.
    writeBlocked_ = true;
    Log::Error(
        "storage: {}; it is left as it is, and preferences stay in memory and are not "
        "saved until the next start",
        error);
    return;
  }
  if (!text) {
    SetBroken(error);
    return;
  }

  nlohmann::json root;
  try {
    root = nlohmann::json::parse(*text);
  } catch (const nlohmann::json::exception& e) {
    SetBroken(fmt::format("preferences file {} is not valid JSON ({})", file_.string(), e.what()));
    return;
  }
  if (!root.is_object()) {
    SetBroken(fmt::format("preferences file {} is not a JSON object but {} {}", file_.string(),
                          root.is_array() ? "an" : "a", root.type_name()));
    return;
  }
  // One unsuitable value rejects the whole file; SetBroken then drops the entries already added by
  // this loop.
  for (const auto& [key, value] : root.items()) {
    if (value.is_string()) {
      values_.emplace(key, value.get<std::string>());
    } else if (std::optional<std::int32_t> number = Int32Of(value)) {
      values_.emplace(key, *number);
    } else {
      // 3000000000 is reported as out of range, 1.5 by its JSON type name.
      const char* what =
          value.is_number_integer() ? "an integer outside the 32-bit range" : value.type_name();
      SetBroken(fmt::format("preferences file {} holds \"{}\" as {}, not a 32-bit int or a string",
                            file_.string(), key, what));
      return;
    }
  }
}

void Prefs::SetBroken(std::string_view problem) {
  values_.clear();
  if (std::optional<fs::path> moved = MoveAside(file_)) {
    Log::Error("prefs: {}; moved it to {} and starting with empty preferences", problem,
               moved->string());
    return;
  }
  // The bad file still sits at file_, so a later Save would replace it. After a successful move
  // the path is free and writing stays allowed.
  writeBlocked_ = true;
  Log::Error(
      "prefs: {}; it could not be moved aside, so preferences stay in memory and are not saved "
      "until the next start",
      problem);
}

std::int32_t Prefs::GetInt(std::string_view key, std::int32_t defaultValue) const {
  auto found = values_.find(key);
  if (found == values_.end()) return defaultValue;
  // Types are not converted: a stored string "5" gives defaultValue here.
  const auto* number = std::get_if<std::int32_t>(&found->second);
  return number != nullptr ? *number : defaultValue;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) const {
  auto found = values_.find(key);
  if (found == values_.end()) return std::string(defaultValue);
  const auto* text = std::get_if<std::string>(&found->second);
  return text != nullptr ? *text : std::string(defaultValue);
}

bool Prefs::HasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

void Prefs::SetInt(std::string_view key, std::int32_t value) {
  Store(key, value);
}

void Prefs::SetString(std::string_view key, std::string_view value) {
  SWEETSHOP_GUARD(IsValidUtf8(value), Error,
                  "prefs: preferences value for \"{}\" is not valid UTF-8; not stored", key);
  Store(key, std::string(value));
}

void Prefs::Store(std::string_view key, Value value) {
  SWEETSHOP_GUARD(IsValidUtf8(key), Error, "prefs: preferences key is not valid UTF-8; not stored");
  auto found = values_.find(key);
  if (found != values_.end()) {
    // An equal value is skipped only when the file is up to date; otherwise setting it again
    // retries a failed write. Int 1 and string "1" compare unequal, so a change of type is stored.
    if (found->second == value && !unsaved_) return;
    found->second = std::move(value);
  } else {
    values_.emplace(std::string(key), std::move(value));
  }
  SaveSoon();
}

void Prefs::DeleteKey(std::string_view key) {
  auto found = values_.find(key);
  // Deleting a missing key still retries an earlier failed write.
  if (found == values_.end() && !unsaved_) return;
  if (found != values_.end()) values_.erase(found);
  SaveSoon();
}

void Prefs::DeleteAll() {
  if (values_.empty() && !unsaved_) return;
  values_.clear();
  SaveSoon();
}

Prefs::SetAsideResult Prefs::SetAsideKeys(const std::function<bool(std::string_view)>& select,
                                          std::string_view tag) {
  Values taken;
  for (auto it = values_.begin(); it != values_.end();) {
    if (select(it->first)) {
      // The iterator steps on before its node leaves the map. `select` must not change the store
      // during this walk.
      taken.insert(values_.extract(it++));
    } else {
      ++it;
    }
  }
  SetAsideResult result;
  result.count = taken.size();
  if (taken.empty()) return result;

  std::string error;
  // The copy is written before the store's own file is saved without these entries, so a stop in
  // between leaves them in both files rather than in neither.
  result.file = WriteAside(file_, tag, FileText(taken), &error);
  if (!result.file) {
    // The log is the last place left to keep them.
    Log::Error("prefs: cannot keep {} preferences entries aside ({}); they were {}", taken.size(),
               error, FileText(taken, /*oneLine=*/true));
  }
  SaveSoon();
  return result;
}

std::string Prefs::FileText(const Values& values, bool oneLine) {
  // Starting from an explicit object makes an empty store "{}"; a default JSON value would be
  // written as "null", which Load rejects.
  nlohmann::json root = nlohmann::json::object();
  for (const auto& [key, value] : values) {
    std::visit([&root, &key = key](const auto& v) { root[key] = v; }, value);
  }
  // Every key and string was checked on the way in; `replace` only keeps this from throwing.
  std::string text =
      root.dump(oneLine ? -1 : 2, ' ', false, nlohmann::json::error_handler_t::replace);
  if (!oneLine) text += '\n';
  return text;
}

std::optional<Prefs::Value> Prefs::Get(std::string_view key) const {
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

bool Prefs::Commit(const std::vector<Change>& changes, Flush flush, OnFailure onFailure) {
  // All changes are checked before the first is applied, so a refusal has nothing to undo.
  for (const Change& change : changes) {
    const auto* text = change.value ? std::get_if<std::string>(&*change.value) : nullptr;
    if (!IsValidUtf8(change.key) || (text != nullptr && !IsValidUtf8(*text))) {
      Log::Error("storage: a preferences change for \"{}\" is not valid UTF-8; nothing stored",
                 IsValidUtf8(change.key) ? change.key : std::string("?"));
      return false;
    }
  }
  const Values before = values_;
  // Earlier changes may still be waiting for their write. Taking back this commit must restore
  // that state too, or they would count as saved.
  const bool wasUnsaved = unsaved_;
  // Later changes win: setting a key and then deleting it in one commit leaves it absent.
  for (const Change& change : changes) {
    if (change.value) {
      values_.insert_or_assign(change.key, *change.value);
    } else if (auto found = values_.find(change.key); found != values_.end()) {
      values_.erase(found);
    }
  }
  unsaved_ = true;
  if (Save(flush)) return true;
  if (onFailure == OnFailure::TakeBack) {
    values_ = before;
    unsaved_ = wasUnsaved;
  }
  return false;
}

void Prefs::Reload() {
  if (writeWaiting_) {
    // Dropped rather than run, since the waiting changes are to be forgotten.
    DropBatchedWrite(this);
    writeWaiting_ = false;
  }
  values_.clear();
  unsaved_ = false;
  // Load blocks writing again if the file is still unusable.
  writeBlocked_ = false;
  Load();
}

bool Prefs::Save(Flush flush) {
  if (writeBlocked_) return false;
  WriteResult result = AtomicWriteFile(file_, FileText(values_), flush);
  // A failure returns here with unsaved_ untouched, which is what lets the next change or Save try
  // again.
  SWEETSHOP_GUARD_V(result.ok, false, Error, "prefs: cannot save preferences: {}", result.error);
  ++writesMade;
  unsaved_ = false;
  return true;
}

}  // namespace sweetshop
