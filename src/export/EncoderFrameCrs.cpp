/*
 * Turns the text of an encoder origin into range-checked numbers, and an origin into the sine and
 * cosine that EncoderPlacement::Apply rotates with. The parser throws at the first bad part, while
 * the placement constructor checks nothing itself. When there is no origin, the other two
 * functions give the name and WKT of a local CRS.
 */
#include "export/EncoderFrameCrs.h"

#include <cmath>
#include <numbers>
#include <string>

#include "export/ExportError.h"
#include "survey/NumberParsing.h"

namespace zelvane {

EncoderOrigin ParseEncoderOrigin(std::string_view text) {
  double parts[3] = {};
  std::string_view rest = text;
  for (int i = 0; i < 3; ++i) {
    const std::size_t comma = rest.find(',');
    const bool last = i == 2;
    // A comma must follow the first two parts but not the third: "1,2" fails at i = 1, "1,2,3,4"
    // at i = 2.
    if (last != (comma == std::string_view::npos)) {
      throw ExportError("--enc-origin \"" + std::string(text) +
                        "\": expected three numbers E,N,AZ (metres, metres, degrees)");
    }
    const std::string_view part = last ? rest : rest.substr(0, comma);
    const std::optional<double> value = TryParseNumber(part);
    if (!value || !std::isfinite(*value)) {
      throw ExportError("--enc-origin \"" + std::string(text) + "\": \"" + std::string(part) +
                        "\" is not a number");
    }
    const double bound = last ? kLargestAzimuthDeg : kFarthestOriginM;
    if (std::fabs(*value) > bound) {
      const std::string limit = std::to_string(static_cast<long long>(bound));
      throw ExportError("--enc-origin \"" + std::string(text) + "\": \"" + std::string(part) +
                        "\" is not within -" + limit + " to " + limit +
                        (last ? " degrees" : " metres"));
    }
    parts[i] = *value;
    if (!last) rest = rest.substr(comma + 1);
  }
  return EncoderOrigin{parts[0], parts[1], parts[2]};
}

EncoderPlacement::EncoderPlacement(const EncoderOrigin& origin) : origin_(origin) {
  // Worked out once here, so Apply needs no trigonometry per point; an azimuth of 90 sends +Y due
  // east.
  const double radians = origin.azimuthDeg * (std::numbers::pi / 180);
  cos_ = std::cos(radians);
  sin_ = std::sin(radians);
}

std::string EncoderFrameCrsName(std::string_view surveyName) {
  return "Zelvane encoder frame: " + std::string(surveyName);
}

std::string EncoderFrameCrsWkt(std::string_view surveyName) {
  // A double quote inside a WKT name is written twice.
  std::string name;
  for (char c : EncoderFrameCrsName(surveyName)) {
    name += c;
    // A survey named A"B becomes A""B, so its quote cannot end the WKT string early.
    if (c == '"') name += '"';
  }
  return "ENGCRS[\"" + name + "\",EDATUM[\"" + name +
         "\"],CS[Cartesian,2],AXIS[\"x\",east,ORDER[1],LENGTHUNIT[\"metre\",1]],"
         "AXIS[\"y\",north,ORDER[2],LENGTHUNIT[\"metre\",1]]]";
}

}  // namespace zelvane
