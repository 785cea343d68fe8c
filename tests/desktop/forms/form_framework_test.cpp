// The form framework: rows that come and go by id, the two bulk-edit modes,
// form clearing and the dialog's Submit / Cancel.
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include "core/errors.hpp"
#include "desktop/forms/bulk_edit_form_widget.hpp"
#include "desktop/forms/dynamic_form_layout.hpp"
#include "desktop/forms/form_dialog.hpp"
#include "desktop/forms/form_widget.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;

namespace {

// A form of one text field whose value is its number; bad text refuses.
class NumberForm : public FormWidget {
 public:
  NumberForm() {
    auto* layout = new QVBoxLayout(this);
    field = new QLineEdit;
    notes = new QPlainTextEdit;
    box = new QCheckBox;
    layout->addWidget(field);
    layout->addWidget(notes);
    layout->addWidget(box);
    addCtrl("field", field);
    addCtrl("notes", notes);
    addCtrl("box", box);
  }
  dorv::core::Json value() const override {
    bool ok = false;
    const double number = field->text().toDouble(&ok);
    if (!ok) throw dorv::core::ValueError("Not a number: " + field->text().toStdString());
    return number;
  }
  // The JSON has to hold a number, since get<double>() throws on a string or null.
  void setValue(const dorv::core::Json& value) override { field->setText(QString::number(value.get<double>())); }
  QLineEdit* field;
  QPlainTextEdit* notes;
  QCheckBox* box;
};

class NumberDialog : public FormDialog {
 public:
  // The base class is built before the members, so formWidget() can already be called in the
  // initializer list. The static_cast holds because the form handed to the base one line earlier
  // is a NumberForm.
  NumberDialog()
      : FormDialog(new NumberForm, QStringLiteral("Number"), QRect(200, 20, 300, 200)),
        form_widget(static_cast<NumberForm*>(formWidget())) {}
  NumberForm* form_widget;
};

// The bulk base with a value of nothing, to test its modes alone.
class ModesForm : public BulkEditFormWidget {
 public:
  using BulkEditFormWidget::BulkEditFormWidget;
  dorv::core::Json value() const override { return nullptr; }
  void setValue(const dorv::core::Json&) override {}
};

// The label starts without a parent; it gets one when it goes into a layout that is installed on a
// host widget.
QLabel* label(const QString& text) { return new QLabel(text); }

}  // namespace

// The settings scope is a member, so one scope covers all the tests in the class. Apart from that,
// each test builds its own widgets and shares nothing with the others.
class FormFrameworkTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  void removingTheMiddleRowMovesTheRestUp() {
    QWidget host;
    auto* layout = new DynamicFormLayout(&host);
    // The spy records only what is emitted after it is connected, so it has to exist before the
    // first removal.
    QSignalSpy removed(layout, &DynamicFormLayout::rowRemoved);
    std::vector<QLabel*> labels;
    std::vector<QString> ids;
    for (int i = 0; i < 3; ++i) {
      labels.push_back(label(QString::number(i)));
      ids.push_back(layout->addRow({labels.back(), label("x")}));
    }
    QCOMPARE(ids[0].size(), 36);
    QVERIFY(ids[0] != ids[1]);
    // isVisible() is true only while the parent is shown as well. Without this call the
    // hidden-label check below would pass even if the row had stayed.
    host.show();
    layout->removeRow(ids[1]);
    QCOMPARE(removed.count(), 1);
    // The signal carries the index the row had when it was removed: the middle one of rows 0, 1
    // and 2.
    QCOMPARE(removed.at(0).at(0).toInt(), 1);
    QCOMPARE(layout->activeRowCount(), 2);
    QVERIFY(!labels[1]->isVisible());
    // The third row moves from grid row 2 to row 1 and leaves no item behind at its old place.
    QCOMPARE(layout->itemAtPosition(1, 0)->widget(), labels[2]);
    QCOMPARE(layout->itemAtPosition(2, 0), nullptr);

    // The same id again is refused and changes nothing.
    QVERIFY_THROWS_EXCEPTION(dorv::core::RuntimeError, layout->removeRow(ids[1]));
    // The check above proves only the exception's type, so the call is repeated to compare its
    // text. Both calls have to leave the two remaining rows alone.
    try {
      layout->removeRow(ids[1]);
    } catch (const dorv::core::RuntimeError& error) {
      QCOMPARE(QString(error.what()), QString("Row does not exist."));
    }
    QCOMPARE(layout->activeRowCount(), 2);

    // A new row follows the last held row, not the highest row ever used.
    auto* added = label("new");
    // Rows 0 and 1 are held, so the new one lands at 2, an index that was in use before the
    // removal. A row of a single cell is accepted.
    layout->addRow({added});
    QCOMPARE(layout->itemAtPosition(2, 0)->widget(), added);
  }

  void clearReportsIndexZeroForEveryRow() {
    QWidget host;
    auto* layout = new DynamicFormLayout(&host);
    QSignalSpy removed(layout, &DynamicFormLayout::rowRemoved);
    // Clearing an empty layout emits nothing, so the count of 3 below comes from the three rows
    // alone.
    layout->clear();
    QCOMPARE(removed.count(), 0);
    for (int i = 0; i < 3; ++i) layout->addRow({label("a"), label("b")});
    layout->clear();
    QCOMPARE(removed.count(), 3);
    // The reported index is 0 three times, not 0, 1, 2: each removal takes the top row, and the
    // next one has moved up by then.
    for (const auto& args : removed) QCOMPARE(args.at(0).toInt(), 0);
    QCOMPARE(layout->activeRowCount(), 0);
  }

  void removerRemovesItsOwnRowAfterOthersMoved() {
    QWidget host;
    auto* layout = new DynamicFormLayout(&host);
    auto* first_x = new QPushButton("X");
    auto* second_x = new QPushButton("X");
    auto* second = label("second");
    // The button is passed twice: as a cell of the row, and as the second argument that makes a
    // click on it remove that row.
    const QString first_id = layout->addRow({label("first"), first_x}, first_x);
    layout->addRow({second, second_x}, second_x);
    layout->addRow({label("third")});
    host.show();
    // This moves "second" from index 1 to 0 and "third" from 2 to 1. A button that remembered
    // index 1 would now remove "third", so the click has to find its row by id.
    layout->removeRow(first_id);
    QTest::mouseClick(second_x, Qt::LeftButton);
    QCOMPARE(layout->activeRowCount(), 1);
    QVERIFY(!second->isVisible());
    QCOMPARE(qobject_cast<QLabel*>(layout->itemAtPosition(0, 0)->widget())->text(), QString("third"));
  }

  void layoutItemsGetAFrame() {
    QWidget host;
    auto* layout = new DynamicFormLayout(&host);
    auto* inner = new QHBoxLayout;
    inner->addWidget(label("inside"));
    auto* plain = label("plain");
    layout->addRow({inner, plain});
    // A layout cannot be a grid cell's widget, so the cell holds a QFrame that has the given
    // layout installed. A widget passed to addRow goes into its cell unwrapped.
    QVERIFY(qobject_cast<QFrame*>(layout->itemAtPosition(0, 0)->widget()) != nullptr);
    QCOMPARE(layout->itemAtPosition(0, 0)->widget()->layout(), inner);
    QCOMPARE(layout->itemAtPosition(0, 1)->widget(), plain);
  }

  void bulkEditModes() {
    ModesForm form;
    form.show();
    QCOMPARE(form.editMode(), EditModes::edit);
    // The slider stands for the mode: 0 is edit and 1 is set, and only the frame of the current
    // mode is visible.
    QCOMPARE(form.modeSlider()->value(), 0);
    QVERIFY(form.editFrame()->isVisible());
    QVERIFY(!form.setFrame()->isVisible());

    form.modeSlider()->setValue(1);
    QCOMPARE(form.editMode(), EditModes::set);
    QVERIFY(form.setFrame()->isVisible());
    QVERIFY(!form.editFrame()->isVisible());

    for (EditModes refused : {EditModes::add, EditModes::remove}) {
      try {
        form.setEditMode(refused);
        // QFAIL returns from the test, so it is reached only if setEditMode did not throw.
        QFAIL("mode accepted");
      } catch (const dorv::core::ValueError& error) {
        QCOMPARE(QString(error.what()), QString("Invalid EditMode."));
      }
      // A refused mode has to leave both the mode and the slider where they were, here at set and
      // 1.
      QCOMPARE(form.editMode(), EditModes::set);
      QCOMPARE(form.modeSlider()->value(), 1);
    }

    // A mode given to the constructor has to reach the slider too, not just editMode().
    ModesForm starts_set(EditModes::set);
    QCOMPARE(starts_set.modeSlider()->value(), 1);
  }

  void clearEmptiesTextControlsOnly() {
    NumberForm form;
    form.field->setText("12");
    form.notes->setPlainText("some notes");
    form.box->setChecked(true);
    form.clear();
    QCOMPARE(form.field->text(), QString());
    QCOMPARE(form.notes->toPlainText(), QString());
    QVERIFY(form.box->isChecked());
  }

  void enterSubmitsAndCancelRejects() {
    NumberDialog dialog;
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    dialog.show();
    QVERIFY(dialog.submitButton()->isDefault());
    dialog.form_widget->field->setText("3.5");
    // The key goes to the dialog itself, not to a field. QDialog answers Return by clicking its
    // default button, which is why isDefault() is checked first.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(dialog.value(), dorv::core::Json(3.5));

    NumberDialog cancelled;
    QSignalSpy cancelled_accepted(&cancelled, &QDialog::accepted);
    cancelled.show();
    QTest::mouseClick(cancelled.cancelButton(), Qt::LeftButton);
    QCOMPARE(cancelled_accepted.count(), 0);
    QCOMPARE(cancelled.result(), int(QDialog::Rejected));
  }

  void submitWithABadValueStaysOpenAndSaysWhy() {
    NumberDialog dialog;
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.show();
    dialog.form_widget->field->setText("twelve");
    // The form's value() throws on "twelve"; the dialog has to catch that, show the text and not
    // accept.
    QTest::mouseClick(dialog.submitButton(), Qt::LeftButton);
    QCOMPARE(accepted.count(), 0);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.errorText(), QString("Not a number: twelve"));
    dialog.form_widget->field->setText("12");
    QTest::mouseClick(dialog.submitButton(), Qt::LeftButton);
    QCOMPARE(accepted.count(), 1);
    // A Submit that succeeds also clears the message left by the failed one.
    QCOMPARE(dialog.errorText(), QString());
  }
};

// The generated main creates a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(FormFrameworkTest)
#include "form_framework_test.moc"
