/*
 * Builds the gradiometer window with a result column of fixed width at the right and the log side
 * in what remains. The encoder block is nested at the bottom of the result column, so both blocks
 * share its width. The constructor docks edge panels before the filling one and calls FormCreate
 * last; FormResize then only has to divide the column's height.
 */
#include "shell/window/Zelvane_Gradiometer_Unit.h"

namespace zelvane {

namespace {
// Holds two point views side by side: 2 * 217 = 434, with 4 pixels to spare. Change it together
// with the view width.
constexpr int kResultColumnWidth = 438;
constexpr int kPointViewWidth = 217;
constexpr int kPointColumnWidth = 70;
}  // namespace

GradiometerForm::GradiometerForm(std::unique_ptr<WindowDialogs> dialogs, QWidget* parent)
    : TForm1(ConverterVariant::Gradiometer, std::move(dialogs), parent) {
  ResizeClientArea(QSize(1160, 508));

  // Result column at the right edge.
  Panel2 = MakePanel(QStringLiteral("Panel2"), this);
  Panel2->resize(kResultColumnWidth, ClientRect().height());
  // Docked on the form before Panel6, which fills the rest; at the initial width of 1160 that
  // leaves 722 for the log side.
  DockOnForm(Panel2, Dock::Right);

  Panel5 = MakeSaveStrip(QStringLiteral("Panel5"), Panel2, ArrangeMode::Gps,
                         QStringLiteral("GPS ARRANGED DATA"), 81);
  Panel2->DockChild(Panel5, Dock::Top);
  Panel3 = MakePanel(QStringLiteral("Panel3"), Panel2);
  Panel2->DockChild(Panel3, Dock::Bottom);
  AbsGpsStringGrid = MakePointGrid(ArrangeMode::Gps, 0, Panel2);
  DiffGpsStringGrid = MakePointGrid(ArrangeMode::Gps, 1, Panel2);

  Panel4 = MakeSaveStrip(QStringLiteral("Panel4"), Panel3, ArrangeMode::Enc,
                         QStringLiteral("ENCODER ARRANGED DATA"), 73);
  Panel3->DockChild(Panel4, Dock::Top);
  AbsEncStringGrid = MakePointGrid(ArrangeMode::Enc, 0, Panel3);
  DiffEncStringGrid = MakePointGrid(ArrangeMode::Enc, 1, Panel3);

  // Side by side at the right edge, grad(H) rightmost: it is docked first.
  for (StringGridView* grid :
       {DiffGpsStringGrid, AbsGpsStringGrid, DiffEncStringGrid, AbsEncStringGrid}) {
    grid->resize(kPointViewWidth, grid->height());
    grid->SetColumnWidth(kPointColumnWidth);
  }
  Panel2->DockChild(DiffGpsStringGrid, Dock::Right);
  Panel2->DockChild(AbsGpsStringGrid, Dock::Right);
  Panel3->DockChild(DiffEncStringGrid, Dock::Right);
  Panel3->DockChild(AbsEncStringGrid, Dock::Right);

  // The log side: the rest of the client area.
  Panel6 = MakePanel(QStringLiteral("Panel6"), this);
  DockOnForm(Panel6, Dock::Fill);
  Panel1 = MakePanel(QStringLiteral("Panel1"), Panel6);
  FillToolStrip(Panel1);
  Panel6->DockChild(Panel1, Dock::Top);
  Panel6->DockChild(MakeDataGrid(Panel6), Dock::Fill);

  FormCreate();
}

void GradiometerForm::FormResize() {
  // Panel6 is made after Panel2 and Panel3, so a resize that arrives during construction is
  // ignored until the result column is complete.
  if (Panel3 == nullptr || Panel6 == nullptr) return;  // not built yet
  // Panel3 lies inside Panel2, so half of Panel2's height splits the column evenly: 508 gives 254.
  // The realignment then moves the GPS views into the upper part.
  Panel3->resize(Panel3->width(), Panel2->height() / 2);
  Panel2->Realign();
}

}  // namespace zelvane
