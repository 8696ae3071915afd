#pragma once
// The window grids as the converter does: what it writes or finds from grids (the export's
// GeoTIFFs, the dig list's picks) then equals the converter's own for the same readings.

namespace zelvane {

// Registers the converter's surface gridder where the build has it; again and again is harmless.
void UseTheConvertersGridder();

}  // namespace zelvane
