// A shown main window with a scripted prompt, the stand-in windows and a
// temporary work directory, for the tests of what the window does with its
// list.
#pragma once

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QListWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/Takro_main.h"
#include "platform/Prompt.h"
#include "tests/app/Qtapp.h"
#include "tests/support/Tempworkdir.h"

class ShownWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    platform::SetPrompt(&prompt);
    w = std::make_unique<TTakroForm>(false);
    w->show();
    prompt.ClearEntries();
  }
  void TearDown() override {
    w.reset();
    platform::SetPrompt(nullptr);
  }
  // Selects the list's rows first..last (adding to the selection).
  void SelectRows(int first, int last) {
    QAbstractItemModel* m = w->ListBox->model();
    w->ListBox->selectionModel()->select(QItemSelection(m->index(first, 0), m->index(last, 0)),
                                         QItemSelectionModel::Select);
  }
  // Puts the caret on a row, leaving the selection as it is.
  void SetCaret(int row) {
    w->ListBox->selectionModel()->setCurrentIndex(w->ListBox->model()->index(row, 0),
                                                  QItemSelectionModel::NoUpdate);
  }
  // The texts of every message and question so far.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& e : prompt.Entries()) out.push_back(e.text);
    return out;
  }

  testsupport::TempWorkDir work;
  platform::ScriptedPrompt prompt;
  StandInWindows windows;
  std::unique_ptr<TTakroForm> w;
};
