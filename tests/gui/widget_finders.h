// Finding a dialog's widgets in the GUI tests: by object name, or a button
// by its text; a missing one fails the test.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QString>
#include <QWidget>

namespace lt::qt {

inline QAbstractButton* Button(QWidget* parent, const QString& text) {
  for (QAbstractButton* b : parent->findChildren<QAbstractButton*>())
    if (b->text() == text) return b;
  ADD_FAILURE() << "no button " << text.toStdString();
  return nullptr;
}

template <class T>
T* Named(QWidget* parent, const QString& name) {
  T* w = parent->findChild<T*>(name);
  EXPECT_NE(w, nullptr) << name.toStdString();
  return w;
}

}  // namespace lt::qt
