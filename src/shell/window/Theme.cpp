/*
 * Gives the application one fixed look, by setting the Fusion style and then a palette built here.
 * Fusion draws its controls from the palette, which native styles may partly ignore, so the two
 * belong together.
 */
#include "shell/window/Theme.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace zelvane {

QPalette SlateGreyPalette() {
  const QColor face(0x70, 0x80, 0x90);  // slate grey
  const QColor faceLight(0x8a, 0x99, 0xa8);
  const QColor faceDark(0x4e, 0x5a, 0x66);
  const QColor text(0xf4, 0xf6, 0xf8);
  const QColor disabledText(0xb4, 0xbc, 0xc4);

  QPalette p;
  p.setColor(QPalette::Window, face);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Button, QColor(0x7b, 0x8a, 0x99));
  p.setColor(QPalette::ButtonText, text);
  // Entry fields and lists stay white with black text; the near-white text colour of the grey
  // faces would be unreadable there.
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::AlternateBase, QColor(0xec, 0xef, 0xf2));
  p.setColor(QPalette::Text, Qt::black);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Light, faceLight.lighter(120));
  p.setColor(QPalette::Midlight, faceLight);
  p.setColor(QPalette::Mid, faceDark);
  // darker(120) divides the brightness by 1.2: the strongest channel of faceDark, 102, becomes 85.
  p.setColor(QPalette::Dark, faceDark.darker(120));
  p.setColor(QPalette::Shadow, QColor(0x20, 0x26, 0x2c));
  p.setColor(QPalette::Highlight, QColor(0x2f, 0x4f, 0x6f));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe1));
  p.setColor(QPalette::ToolTipText, Qt::black);
  p.setColor(QPalette::PlaceholderText, disabledText);
  p.setColor(QPalette::Link, QColor(0xb8, 0xd4, 0xf0));
  // setColor without a group writes all groups, so these Disabled colours must come after the
  // general ones or they would be overwritten.
  p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
  return p;
}

bool ApplySlateGreyTheme(QApplication& app) {
  QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"));
  // Checked before anything is set, so a false return leaves both style and palette untouched.
  if (style == nullptr) return false;
  app.setStyle(style);
  app.setPalette(SlateGreyPalette());
  return true;
}

}  // namespace zelvane
