// The Settings dialog as an operator sees it, drawn by the Qt front end and
// opened by the program's own callback: the COM ring names each port by its
// device. The picture is kept under artefacts/ for a person to look at.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "state/app_context.h"
#include "app/lifecycle.h"
#include "launchexe.h"
#include "runtime/qt/control_item.h"
#include "runtime/qt/panel_window.h"
#include "runtime/qt/qt_frontend.h"
#include "runtime/toolbox/com_ports.h"
#include "runtime/panels/userint.h"
#include "screen_support.h"
#include "settings/settings_dialog.h"

namespace {

using SettingsDialogScreen = ScreenTest;

TEST_F(SettingsDialogScreen, TheComRingShowsWhichDeviceEachPortOpens) {
  testing_support::ConfigHome &config = config_;
  // An adapter seen before and unplugged now, and one given for this run.
  config.WriteSettings("[Ports]\n5=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KX2-if00-port0\n");
  const std::filesystem::path device = config.Root() / "ttyUSB0";
  std::ofstream(device) << "";
  SetComPortOverride(6, device.c_str(), "Simulated controller");
  qtfe::QtFrontEnd &fe = fe_;
  AppContext &c = appContext;
  c.settings.comPort = 5;
  c.settings.chartTimeBase = 10;
  c.settings.autoScale = 1;
  SettingsCB(c.mainPanel, MAINPANEL_BUTTON_43, EVENT_COMMIT, nullptr, 0, 0);
  ASSERT_GT(c.settingsPanel, 0);
  fe.flushRedraws();

  qtfe::PanelWindow *window = fe.window(c.settingsPanel);
  ASSERT_NE(window, nullptr);
  auto *ring = qobject_cast<QComboBox *>(window->control(MSPPANEL_COMPORT)->widget());
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(ring->currentText().toStdString(), "COM5  FTDI FT232R USB UART A10KX2 (absent)");
  EXPECT_EQ(ring->itemText(ring->findText("COM6", Qt::MatchStartsWith)).toStdString(),
            "COM6  Simulated controller (" + device.string() + ")");
  // The whole label fits the ring, and the ring the dialog.
  EXPECT_GE(ring->width(), ring->fontMetrics().horizontalAdvance(ring->currentText()) + 20);
  EXPECT_LE(ring->geometry().right(), window->width());

  EXPECT_TRUE(KeepPicture(window->grab().toImage(), "settings_dialog.png"));
  DiscardPanel(c.settingsPanel);
  ClearComPortOverrides();
}

}  // namespace
