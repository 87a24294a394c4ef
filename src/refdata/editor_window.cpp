/*
 * Builds an editor's save and cancel buttons under its group box and wires their clicks. The
 * window keeps the fixed size its layout asks for, and the cancel button only closes the form.
 */
#include "refdata/editor_window.h"

#include "ui/form.h"
#include "ui/guard.h"

#include <QGroupBox>
#include <QPushButton>

namespace refdata {

void EditorWindow::addButtons() {
    ui::markEditor(this);
    Button1 = new QPushButton(QStringLiteral("Записать"), this);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    layOutWithButtons(GroupBox1, {Button1, Button2});
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(Button1, &QPushButton::clicked, this, ui::guard([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, ui::guard([this] { Button2Click(); }));
}

void EditorWindow::Button2Click() {
    closeForm();
}

} // namespace refdata
