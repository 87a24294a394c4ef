// TForm5, the workers list "Список рабочих".
#pragma once

#include "refdata/list_window.h"

#include <optional>

namespace refdata {
// The worker a pick hands back.
struct PickedWorker {
    int id = 0;
    QString name; // fio without surrounding blanks
};
} // namespace refdata

class TForm5 : public refdata::ListWindow {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);

    // Edit1 searches by name.

    // Browse mode, from the menu "Справочники" → "Рабочие".
    void ShowBrowse();
    // Pick mode: tag 1 for the shift record editor, 24 for the household-works entry
    // window. The worker chosen, none when the list was left without a choice. With typed (a
    // personnel number or the start of a name), the worker it alone finds is chosen without
    // the list; otherwise the list opens searching for it.
    std::optional<refdata::PickedWorker> ShowPick(int tag, const QString& typed = QString());
    std::optional<refdata::PickedWorker> Picked;

public slots:
    void Button1Click() override; // add
    void Button3Click() override; // delete

protected:
    void changeRow() override;
    // The worker's name and key into Picked, whichever window picked.
    void handBack() override;
};

extern TForm5* Form5;
