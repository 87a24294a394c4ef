/*
 * Base dialog for the program's windows, plus helpers that mark a window as an editor through a
 * dynamic property and centre windows. A Form sets its icon, drops the help button, lays content
 * over a right-aligned row of buttons, and calls FormActivate when the program shows it. It
 * handles Enter and Escape itself.
 */
#include "ui/form.h"

#include "ui/guard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {

Form::Form(QWidget* parent) : QDialog(parent) {
    setWindowIcon(QIcon(QStringLiteral(":/Icon_1")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

namespace {
constexpr const char* EditorProperty = "tabelEditor";
}

void markEditor(QWidget* window) {
    window->setProperty(EditorProperty, true);
}

// An unmarked window has no such property, and an invalid QVariant reads as false.
bool isEditor(const QWidget* window) {
    return window->property(EditorProperty).toBool();
}

bool editorOpen() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWidget* w) { return w->isVisible() && isEditor(w); });
}

// Clears the default from every descendant push button first, so at most one is default.
void Form::setDefaultButton(QPushButton* button) {
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setDefault(false);
    if (button) button->setDefault(true);
}

// The first button becomes the default and the last the cancel button; a single button is both.
void Form::layOutWithButtons(QWidget* content, const QList<QPushButton*>& buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons)
        row->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(content);
    layout->addLayout(row);
    if (!buttons.isEmpty()) {
        setDefaultButton(buttons.first());
        setCancelButton(buttons.last());
    }
}

void Form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window, and do
    // not run FormActivate again.
    if (!event->spontaneous()) run([this] { FormActivate(); });
}

void Form::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        // Enter on a button presses that button, as Space does, not the default one
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        if (focused && focused->window() == this && focused->isVisible() && focused->isEnabled()) {
            focused->click();
            return;
        }
    }
    // Escape clicks the cancel button only while it is visible and enabled; otherwise the form
    // just hides.
    if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (cancel_ && cancel_->isVisible() && cancel_->isEnabled())
            cancel_->click();
        else
            hide();
        return;
    }
    QDialog::keyPressEvent(event);
}

void centre(QWidget* window, bool onScreen) {
    QRect area;
    // Centres over the active window unless onScreen is set or the window is itself the active
    // one; otherwise over the primary screen's free area, and with no area the window stays where
    // it is.
    if (QWidget* main = QApplication::activeWindow(); !onScreen && main && main != window)
        area = main->frameGeometry();
    else if (QScreen* s = QApplication::primaryScreen())
        area = s->availableGeometry();
    if (area.isEmpty()) return;
    QRect g = window->frameGeometry();
    g.moveCenter(area.center());
    window->move(g.topLeft());
}

void centreOnScreen(QWidget* window) {
    centre(window, true);
}

} // namespace ui
