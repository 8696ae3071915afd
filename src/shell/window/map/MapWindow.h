#pragma once
// The map window: any arranged table of the session, or point files from disk, as a coloured
// grid (MapView) and as sensor profiles (ProfileView). The data of a choice is built off the
// window's thread from a copy of the table, so the main window stays free to open and arrange
// while a map is being built, and a later choice replaces an earlier one still in work.

#include <QMainWindow>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

#include "shell/SurveySession.h"
#include "shell/window/PlacementDetails.h"
#include "shell/window/map/MapData.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace zelvane {

class MapView;
class ProfileView;

class MapWindow : public QMainWindow {
  Q_OBJECT

 public:
  // `session` belongs to the main window, which outlives this one.
  // `gpsDetails`, when given, holds the GPS readings' map positions (metre-true by default).
  MapWindow(const SurveySession& session, QWidget* parent = nullptr,
            const PlacementDetails* gpsDetails = nullptr);
  ~MapWindow() override;

  // Shows the session's tables again (after a new arrangement): the GPS tables when they hold
  // readings, else the encoder tables.
  void ShowTables();
  // The session's tables were arranged again: the table shown is drawn anew (point files stay
  // as they are).
  void RedrawTables();
  // Reads and shows point files.
  void ShowPointFiles(const QStringList& paths);

  // The session's tables were arranged anew (shown or not): what was found in the old ones
  // no longer belongs to them.
  void TablesArranged() { emit tablesArranged(); }

  bool Building() const { return building_ > 0; }

  MapView* Map() const { return map_; }
  ProfileView* Profiles() const { return profiles_; }
  QComboBox* SourceBox() const { return source_; }
  // Whether it shows point files read from disk rather than the window's arranged tables.
  bool ShowsPointFiles() const;
  // The arrangement whose table is shown; none for point files.
  std::optional<ArrangeMode> ShownMode() const;
  QComboBox* ComponentBox() const { return component_; }
  QComboBox* PaletteBox() const { return palette_; }
  QCheckBox* TracksBox() const { return tracks_; }
  QCheckBox* UnrepairedBox() const { return unrepaired_; }
  QCheckBox* GapsBox() const { return gaps_; }
  QTabWidget* Tabs() const { return tabs_; }
  QLabel* NotesLabel() const { return notes_; }

 signals:
  // A build has ended: its map and profiles are shown, or its error is in the status bar.
  void dataShown();
  void tablesArranged();

 private:
  enum Source { kGps = 0, kEnc = 1, kPointFiles = 2 };

  void FillComponents();
  void Rebuild();
  void Shown(std::uint64_t generation, std::shared_ptr<const MapData> data, QString error);
  MapPalette ChosenPalette() const;

  const SurveySession& session_;
  const PlacementDetails* gpsDetails_ = nullptr;
  QStringList pointFiles_;
  std::shared_ptr<const MapData> data_;
  std::uint64_t generation_ = 0;
  int building_ = 0;
  bool filling_ = false;

  QComboBox* source_ = nullptr;
  QComboBox* component_ = nullptr;
  QComboBox* palette_ = nullptr;
  QCheckBox* tracks_ = nullptr;
  QCheckBox* unrepaired_ = nullptr;
  QCheckBox* gaps_ = nullptr;
  QPushButton* fit_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  MapView* map_ = nullptr;
  ProfileView* profiles_ = nullptr;
  QLabel* notes_ = nullptr;
};

}  // namespace zelvane
