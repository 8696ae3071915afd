/*
 * Builds the three-component window from nested dock panels and shares out its space again on a
 * resize. The constructor creates parents before children and calls FormCreate last, when the
 * panels and views exist. FormResize works from the outside in: a panel gets its size first, then
 * its parent is realigned so that the children below measure against the new layout.
 */
#include "shell/window/Zelvane_3C_Unit.h"

namespace zelvane {

ThreeComponentForm::ThreeComponentForm(std::unique_ptr<WindowDialogs> dialogs, QWidget* parent)
    : TForm1(ConverterVariant::ThreeComponent, std::move(dialogs), parent) {
  ResizeClientArea(QSize(1114, 560));

  Panel6 = MakePanel(QStringLiteral("Panel6"), this);
  DockOnForm(Panel6, Dock::Fill);

  Panel1 = MakePanel(QStringLiteral("Panel1"), Panel6);
  FillToolStrip(Panel1);
  Panel6->DockChild(Panel1, Dock::Top);

  Panel7 = MakePanel(QStringLiteral("Panel7"), Panel6, /*raised=*/true);
  Panel6->DockChild(Panel7, Dock::Bottom);
  // Docked after the tool strip and the lower block, so it fills what they leave between them.
  Panel6->DockChild(MakeDataGrid(Panel6), Dock::Fill);

  // GPS panel on the left of the lower block.
  Panel2 = MakePanel(QStringLiteral("Panel2"), Panel7);
  Panel7->DockChild(Panel2, Dock::Left);
  Panel5 = MakeSaveStrip(QStringLiteral("Panel5"), Panel2, ArrangeMode::Gps,
                         QStringLiteral("GPS ARRANGED DATA"), 81);
  Panel2->DockChild(Panel5, Dock::Top);
  HxGpsStringGrid = MakePointGrid(ArrangeMode::Gps, 0, Panel2);
  HyGpsStringGrid = MakePointGrid(ArrangeMode::Gps, 1, Panel2);
  HzGpsStringGrid = MakePointGrid(ArrangeMode::Gps, 2, Panel2);
  // Docking order is the order on screen: Hx leftmost, then Hy and Hz.
  for (StringGridView* grid : {HxGpsStringGrid, HyGpsStringGrid, HzGpsStringGrid}) {
    Panel2->DockChild(grid, Dock::Left);
  }

  // Encoder panel: the rest of the lower block.
  Panel3 = MakePanel(QStringLiteral("Panel3"), Panel7);
  Panel7->DockChild(Panel3, Dock::Fill);
  Panel4 = MakeSaveStrip(QStringLiteral("Panel4"), Panel3, ArrangeMode::Enc,
                         QStringLiteral("ENCODER ARRANGED DATA"), 73);
  Panel3->DockChild(Panel4, Dock::Top);
  HxEncStringGrid = MakePointGrid(ArrangeMode::Enc, 0, Panel3);
  HyEncStringGrid = MakePointGrid(ArrangeMode::Enc, 1, Panel3);
  HzEncStringGrid = MakePointGrid(ArrangeMode::Enc, 2, Panel3);
  for (StringGridView* grid : {HxEncStringGrid, HyEncStringGrid, HzEncStringGrid}) {
    Panel3->DockChild(grid, Dock::Left);
  }

  FormCreate();
}

void ThreeComponentForm::FormResize() {
  // Panel6 and Panel1, also used below, are made before Panel7.
  if (Panel7 == nullptr) return;  // not built yet
  const int clientWidth = ClientRect().width();
  const int clientHeight = ClientRect().height();

  // Half of what the tool strip leaves: a client height of 560 with a strip of 40 gives 260.
  Panel7->resize(Panel7->width(), (clientHeight - Panel1->height()) / 2);
  Panel6->Realign();
  Panel2->resize(clientWidth / 2, Panel2->height());
  Panel7->Realign();

  StringGridView* const grids[] = {HxGpsStringGrid, HyGpsStringGrid, HzGpsStringGrid,
                                   HxEncStringGrid, HyEncStringGrid, HzEncStringGrid};
  // Whole-number division: a client width of 1114 gives 185 - 4 = 181 per view, so three views
  // take 543 of the 557 pixels of their half.
  for (StringGridView* grid : grids) grid->resize(clientWidth / 6 - 4, grid->height());
  // Reads the width just set, hence a second loop after the resize: 181 gives columns of 60.
  for (StringGridView* grid : grids) grid->SetColumnWidth(grid->width() / 3);
  Panel2->Realign();
  Panel3->Realign();
}

}  // namespace zelvane
