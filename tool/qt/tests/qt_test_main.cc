// SPDX-License-Identifier: Apache-2.0
// The Qt host's tests run on the offscreen platform unless told otherwise.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include "tool/qt/dialog_units.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleMock(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setFont(dorvane::qt::DialogFont());
  return RUN_ALL_TESTS();
}
