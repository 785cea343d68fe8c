/*
 * Builds the dialog that shows a provenance record as text and its inputs as links. The links
 * carry a position in the input list instead of a path, and the click handler turns that position
 * back into a path from its own copy of the list. Both are made from view.inputs in the same
 * order, which the lookup relies on.
 */
#include "desktop/components/preview/provenance_dialog.hpp"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextOption>
#include <QVBoxLayout>

#include "desktop/lib/plain_text.hpp"

namespace dorv::desktop {

QString provenance_input_links(const ProvenanceView& view) {
  QStringList lines;
  for (std::size_t i = 0; i < view.inputs.size(); ++i) {
    const ProvenanceInput& input = view.inputs[i];
    // The number is filled in first and the label last, so a "%1" inside a label is left as it is.
    // The first input gets the link "0".
    QString line = QStringLiteral("<a href=\"%1\">%2</a>").arg(i).arg(input.label.toHtmlEscaped());
    if (!input.note.isEmpty()) line += QStringLiteral(" (%1)").arg(input.note.toHtmlEscaped());
    lines << line;
  }
  // This line is plain text without a link, as the inputs left out have no position to go to.
  if (view.left_out > 0) lines << QStringLiteral("and %1 more").arg(view.left_out);
  return lines.join(QStringLiteral("<br>"));
}

QDialog* make_provenance_dialog(const ProvenanceView& view, std::function<void(const QString&)> select,
                                QWidget* parent) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("provenance_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The summary's first line serves as the title's name; an empty summary gives "How it was made".
  const QString asset = view.summary.section('\n', 0, 0);
  dialog->setWindowTitle(
      QStringLiteral("How %1 was made | Dorv Desktop").arg(asset.isEmpty() ? QStringLiteral("it") : asset));
  dialog->resize(640, 460);
  auto* layout = new QVBoxLayout(dialog);

  auto* record = new QPlainTextEdit;
  record->setObjectName(QStringLiteral("provenance_record"));
  record->setReadOnly(true);
  // Long paths wrap: a "from" line names up to three of them.
  record->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  record->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  record->setPlainText(view.error.isEmpty() ? view.summary : view.error);
  layout->addWidget(record, 1);

  if (!view.inputs.empty()) {
    layout->addWidget(new QLabel(QStringLiteral("Made from (select one to go to it):")));
    auto* links = new QLabel;
    links->setObjectName(QStringLiteral("provenance_inputs"));
    links->setTextFormat(Qt::RichText);
    links->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    links->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    links->setText(provenance_input_links(view));
    // The handler can run long after this function has returned, so it holds copies of the paths
    // and of `select`, not references to `view`.
    std::vector<QString> paths;
    for (const ProvenanceInput& input : view.inputs) paths.push_back(input.path);
    QObject::connect(links, &QLabel::linkActivated, dialog, [paths, select](const QString& link) {
      bool ok = false;
      const int index = link.toInt(&ok);
      // The link must parse as a number within the list, and an empty `select` makes the click do
      // nothing.
      if (ok && index >= 0 && std::size_t(index) < paths.size() && select) select(paths[std::size_t(index)]);
    });
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(links);
    layout->addWidget(scroll, 1);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  // The Close button has the reject role, so it arrives as rejected; close() then deletes the
  // dialog through WA_DeleteOnClose.
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
  layout->addWidget(buttons);
  return dialog;
}

}  // namespace dorv::desktop
