#pragma once

#include <QLatin1String>
#include <QPushButton>
#include <QString>
#include <QWidget>

// Finding a dialog's parts the way its tests name them: by object name, or a button by its text.
namespace velvix::test {

template <typename T> T* control(const QWidget& dialog, const char* name) {
    return dialog.findChild<T*>(QLatin1String(name));
}

inline QPushButton* button(const QWidget& dialog, const QString& text) {
    for (QPushButton* candidate : dialog.findChildren<QPushButton*>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

} // namespace velvix::test
