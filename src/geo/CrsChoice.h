#pragma once
// The projected CRS a user chooses for maps, grids and projected files: "utm" (one zone for the
// whole run, from the first log's track centre) or "EPSG:<code>" of a projected CRS in metres.

#include <string>
#include <string_view>

#include "geo/ProjContext.h"
#include "geo/UtmZone.h"

namespace zelvane {

struct CrsChoice {
  enum class Kind { Utm, Epsg };
  Kind kind = Kind::Utm;
  int epsg = 0;  // with Kind::Epsg

  std::string Text() const;  // "utm" or "EPSG:<code>"
  bool operator==(const CrsChoice&) const = default;
};

// Reads "utm" or "EPSG:<code>" (either case) and checks an EPSG code through PROJ. Throws
// CrsError with a message for the user: a text of another form, an unknown code, a CRS that is
// not projected or not in metres.
CrsChoice ParseCrsChoice(std::string_view text, const ProjContext& context);
CrsChoice ParseCrsChoice(std::string_view text);  // with a context of its own

// The EPSG code a choice comes to for a run whose first track covers `firstTrack`; the note
// says when a UTM choice covers several zones (empty otherwise).
struct ResolvedCrs {
  int epsg = 0;
  std::string note;
};
ResolvedCrs ResolveCrs(const CrsChoice& choice, const LonLatExtent& firstTrack);

}  // namespace zelvane
