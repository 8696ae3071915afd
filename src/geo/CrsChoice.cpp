/*
 * Turns the user's CRS text into a choice, and later that choice into an EPSG code. ParseForm
 * checks the spelling alone, then both ParseCrsChoice overloads have a given code loaded through
 * PROJ, so a bad one fails while parsing. ResolveCrs needs the first log's track only for the utm
 * choice.
 */
#include "geo/CrsChoice.h"

#include <charconv>

#include "geo/CrsError.h"
#include "geo/ProjectedCrs.h"

namespace zelvane {

namespace {

// ASCII only: the process locale must not change what "utm" or "EPSG:" match.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

[[noreturn]] void RefuseForm(std::string_view text, std::string_view why) {
  throw CrsError("'" + std::string(text) + "' " + std::string(why) +
                 ": give utm or EPSG:<code> of a projected CRS, such as EPSG:32633");
}

// The form alone, before PROJ is asked about the code.
CrsChoice ParseForm(std::string_view text) {
  if (EqualsIgnoringCase(text, "utm")) return CrsChoice{};

  constexpr std::string_view kPrefix = "EPSG:";
  if (text.size() < kPrefix.size() ||
      !EqualsIgnoringCase(text.substr(0, kPrefix.size()), kPrefix)) {
    RefuseForm(text, "is not a CRS choice");
  }
  // For "epsg:32633" the five prefix characters go and "32633" is left.
  const std::string_view digits = text.substr(kPrefix.size());
  if (digits.empty()) RefuseForm(text, "has no code");
  // Digits only: from_chars alone would take a '-' and stop silently at a blank.
  for (char c : digits) {
    if (c < '0' || c > '9') RefuseForm(text, "has a code that is not a number");
  }
  int code = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
  // EPSG:0 parses but is refused here, as is EPSG:99999999999, which overflows int and sets error.
  if (error != std::errc() || end != digits.data() + digits.size() || code <= 0) {
    throw CrsError(std::string(text) + " is not a known coordinate reference system");
  }
  return CrsChoice{CrsChoice::Kind::Epsg, code};
}

}  // namespace

std::string CrsChoice::Text() const { return kind == Kind::Utm ? "utm" : EpsgText(epsg); }

CrsChoice ParseCrsChoice(std::string_view text, const ProjContext& context) {
  const CrsChoice choice = ParseForm(text);
  // The loaded CRS is not kept: the call serves to check the code, and its exception reaches the
  // caller.
  if (choice.kind == CrsChoice::Kind::Epsg) LoadProjectedCrs(context, choice.epsg);
  return choice;
}

CrsChoice ParseCrsChoice(std::string_view text) {
  const CrsChoice choice = ParseForm(text);
  // The temporary context lives until the call returns, which is enough as nothing loaded from it
  // is kept.
  if (choice.kind == CrsChoice::Kind::Epsg) LoadProjectedCrs(ProjContext(), choice.epsg);
  return choice;
}

ResolvedCrs ResolveCrs(const CrsChoice& choice, const LonLatExtent& firstTrack) {
  // An explicit code wins whatever the track, and carries no note.
  if (choice.kind == CrsChoice::Kind::Epsg) return ResolvedCrs{choice.epsg, ""};
  UtmZoneChoice zone = ChooseUtmZone(firstTrack);
  return ResolvedCrs{zone.zone.Epsg(), std::move(zone.note)};
}

}  // namespace zelvane
