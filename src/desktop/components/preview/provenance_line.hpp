#pragma once
// Above an Asset's data preview: how a script made it, in one line ("Made by
// summarise_day.py on 4 June 2026 from 1 file; current"), and "Show how it
// was made" for the full record with its inputs to go to. Hidden for an
// Asset no script made. The record is read on the project pool.
#include <QString>
#include <QWidget>
#include <memory>

#include "desktop/lib/provenance_view.hpp"

class QLabel;
class QToolButton;

namespace dorv::desktop {

class ProvenanceLine : public QWidget {
  Q_OBJECT

 public:
  explicit ProvenanceLine(QWidget* parent = nullptr);
  ~ProvenanceLine() override;

  // The Asset in `folder` (absolute); empty shows nothing.
  void setAsset(const QString& folder);
  QString asset() const { return asset_; }
  // Whether a read is under way.
  bool loading() const;
  const ProvenanceView& view() const { return view_; }
  QLabel* summaryLabel() const { return line_; }
  QToolButton* detailsButton() const { return details_; }
  // Opens the dialog with the full record (what the button does).
  QWidget* showDetails();

 signals:
  // An input was chosen in the dialog: the project should select it.
  void selectRequested(const QString& path);

 private:
  void show_view(const ProvenanceView& view);

  struct Shared;
  std::shared_ptr<Shared> shared_;
  QString asset_;
  ProvenanceView view_;
  QLabel* line_;
  QToolButton* details_;
};

}  // namespace dorv::desktop
