/*
 * Supplies fixed Qt style sheets whose rules choose widgets by the dynamic properties `cssClass`
 * and `message_type`. Qt does not restyle a widget by itself when such a property changes later,
 * so code that changes one must have the style worked out again.
 */
#include "desktop/lib/style_sheets.hpp"

namespace dorv::desktop {

// `=` compares the whole property and `~=` one word of it, so "lbl-field invalid-input" gets the
// red border but loses the bold of 'lbl-field'.
QString main_style_sheet() {
  return QStringLiteral(
      "*[cssClass='bold'] { font-weight: bold; }\n"
      "*[cssClass='align-center'] { text-align: center; }\n"
      "*[cssClass='chapter-title'] { text-align: center; font-weight: bold; margin: 0 auto 5px; }\n"
      "*[cssClass='section-title'] { text-align: center; font-weight: bold; margin: 0 auto 5px; }\n"
      "*[cssClass='btn-command'] { min-width: 100%; }\n"
      "*[cssClass='lbl-field'] { font-weight: bold; }\n"
      "*[cssClass~='invalid-input'] { border: 3px solid #f69c9e; }\n"
      "QPushButton[cssClass='btn-submit'] { background-color: #bcece6; }\n"
      "QPushButton[cssClass='btn-cancel'] { background-color: #f69c9e; }\n"
      "QPushButton[cssClass='btn-remove'] { background-color: #f69c9e; }\n");
}

// Later rules win where they overlap: a frame both unreadable and selected keeps its dashes and
// background but takes the selected width and colour.
QString project_tree_style_sheet() {
  return QStringLiteral(
      "[cssClass='lbl-container-name'] { font-weight: bold; }\n"
      "QFrame[cssClass~='container'] { border: 1px solid black; border-radius: 5px; }\n"
      "QFrame[cssClass~='hidden'] { border-width: 3px; border-color: #666; }\n"
      "QFrame[cssClass~='unreadable'] { border: 2px dashed #bf212f; background-color: #fdecee; }\n"
      "QFrame[cssClass~='selected'] { border-width: 3px; border-color: #2e5984; }\n"
      "QLabel[cssClass~='selected'] { border-radius: 3px; background-color: #c2d6e9; }\n");
}

// The first rule applies to any widget that has the property, whatever its value.
QString messages_style_sheet() {
  return QStringLiteral(
      "[message_type] { font-size: 36px; }\n"
      "[message_type='error'] { color: #bf212f; }\n"
      "[message_type='info'] { color: #264b96; }\n"
      "[message_type='success'] { color: #27b376; }\n"
      "[message_type='warning'] { color: #eda42f; }\n");
}

}  // namespace dorv::desktop
