#include "interpolation/GmtSurface.h"

#include <gmt.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>

#include "mapping/GridError.h"

namespace zelvane {
namespace {

std::mutex gmtMutex;
// What GMT said during the call in hand (it is held under gmtMutex).
std::string gmtMessages;

int KeepMessage(FILE*, const char* message) {
  if (gmtMessages.size() < 4096) gmtMessages += message;
  return 0;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// A GMT session: no history file in the working folder, no exit on error, GDAL (used by the
// GIS outputs of the same process) left open.
class GmtSession {
 public:
  GmtSession() {
    api_ = GMT_Create_Session(
        "zelvane", GMT_PAD_DEFAULT,
        GMT_SESSION_EXTERNAL | GMT_SESSION_NOEXIT | GMT_SESSION_NOHISTORY | GMT_SESSION_NOGDALCLOSE,
        KeepMessage);
    if (api_ == nullptr) throw GridError("the surface gridder could not start GMT");
  }
  ~GmtSession() { GMT_Destroy_Session(api_); }
  GmtSession(const GmtSession&) = delete;
  GmtSession& operator=(const GmtSession&) = delete;
  void* Api() const { return api_; }

 private:
  void* api_;
};

// Fixed notation to the nanometre: GMT's -R and -I read no exponents.
std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9f", value);
  return text;
}

[[noreturn]] void Fail(const std::string& what) {
  const std::string said = Trimmed(gmtMessages);
  throw GridError("the surface gridder failed (" + what + ")" + (said.empty() ? "" : ": " + said));
}

// One table's block means through `surface` into grid.mean; x and y are the block means'
// places in metres from the south-west cell's centre.
void Interpolate(void* api, std::vector<double>& x, std::vector<double>& y,
                 const std::vector<double>& values, Grid& grid) {
  // GMT reads the values by reference and does not change them, but takes them unqualified.
  std::vector<double> z = values;
  std::uint64_t dim[4] = {3, x.size(), GMT_DOUBLE, 0};
  auto* vector = static_cast<GMT_VECTOR*>(GMT_Create_Data(
      api, GMT_IS_VECTOR, GMT_IS_POINT, GMT_CONTAINER_ONLY, dim, nullptr, nullptr, 0, 0, nullptr));
  if (vector == nullptr || GMT_Put_Vector(api, vector, 0, GMT_DOUBLE, x.data()) != 0 ||
      GMT_Put_Vector(api, vector, 1, GMT_DOUBLE, y.data()) != 0 ||
      GMT_Put_Vector(api, vector, 2, GMT_DOUBLE, z.data()) != 0)
    Fail("the block means could not be handed over");
  char input[GMT_VF_LEN] = {};
  char output[GMT_VF_LEN] = {};
  // GMT's flags are enumerators of different types, combined as the C interface takes them.
  const unsigned datasetViaVector = static_cast<unsigned>(GMT_IS_DATASET) | GMT_VIA_VECTOR;
  const unsigned inputByReference = static_cast<unsigned>(GMT_IN) | GMT_IS_REFERENCE;
  if (GMT_Open_VirtualFile(api, datasetViaVector, GMT_IS_POINT, inputByReference, vector, input) !=
          0 ||
      GMT_Open_VirtualFile(api, GMT_IS_GRID, GMT_IS_SURFACE, GMT_OUT, nullptr, output) != 0)
    Fail("no virtual file");
  // Nodes on the cells' centres (gridline registration: GMT 6.4 hands a pixel-registered
  // result of surface back through a virtual file with its rows misaligned).
  const double east = static_cast<double>(grid.columns - 1) * grid.cellM;
  const double north = static_cast<double>(grid.rows - 1) * grid.cellM;
  std::string args = std::string(input) + " -R0/" + Number(east) + "/0/" + Number(north) + " -I" +
                     Number(grid.cellM) + " -T" + Number(kSurfaceTension) + " -C" +
                     Number(kSurfaceConvergence) + " -N" + std::to_string(kSurfaceIterations) +
                     " -Ve -G" + std::string(output);
  if (GMT_Call_Module(api, "surface", GMT_MODULE_CMD, args.data()) != 0) Fail("surface");
  auto* result = static_cast<GMT_GRID*>(GMT_Read_VirtualFile(api, output));
  if (result == nullptr) Fail("no grid came back");
  const GMT_GRID_HEADER& header = *result->header;
  if (header.n_columns != grid.columns || header.n_rows != grid.rows)
    Fail("a grid of " + std::to_string(header.n_columns) + " x " + std::to_string(header.n_rows) +
         " nodes came back for " + std::to_string(grid.columns) + " x " +
         std::to_string(grid.rows));
  grid.mean.resize(grid.columns * grid.rows);
  bool finite = true;
  for (std::size_t row = 0; row < grid.rows; ++row) {
    const gmt_grdfloat* from = result->data + (row + header.pad[3]) * header.mx + header.pad[0];
    float* to = grid.mean.data() + row * grid.columns;
    for (std::size_t column = 0; column < grid.columns; ++column) {
      to[column] = static_cast<float>(from[column]);
      finite = finite && std::isfinite(to[column]);
    }
  }
  // A surface that diverged comes back as NaN without a word: never drawn as a map.
  if (!finite) Fail("the surface did not converge");
  GMT_Close_VirtualFile(api, input);
  GMT_Close_VirtualFile(api, output);
  GMT_Destroy_Data(api, &result);
  GMT_Destroy_Data(api, &vector);
}

}  // namespace

void GmtSurfaceInterpolate(const BlockMeans& blocks, std::span<Grid> grids,
                           std::vector<std::string>&) {
  const std::lock_guard<std::mutex> lock(gmtMutex);
  gmtMessages.clear();
  GmtSession session;
  if (grids.empty()) return;
  // Metres from the south-west cell's centre (the grids share their cells): GMT formats
  // regions with six digits in places, which would merge the nodes of a projected northing of
  // millions of metres.
  const double originX = grids[0].CentreX(0);
  const double originY = grids[0].CentreY(grids[0].rows - 1);
  std::vector<double> x(blocks.xM.size()), y(blocks.yM.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] = blocks.xM[i] - originX;
    y[i] = blocks.yM[i] - originY;
  }
  for (std::size_t g = 0; g < grids.size(); ++g)
    Interpolate(session.Api(), x, y, blocks.values[g], grids[g]);
}

void RegisterGmtSurface() { RegisterSurfaceInterpolator(GmtSurfaceInterpolate); }

}  // namespace zelvane
