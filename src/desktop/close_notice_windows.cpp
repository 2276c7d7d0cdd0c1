// The close notice on Windows: the icon sits in the notification area of the taskbar, and a click
// on it brings the window back.
#include "desktop/close_to_tray.h"

namespace tarnwey {

// clang-format off
const std::string_view close_notice_message = "关闭窗口后，Tarnwey 会留在任务栏右下角的系统托盘，任务继续在后台运行。点击托盘图标可重新打开；如需退出，请右键点击托盘图标，选择“退出 Tarnwey”。点击“知道了”后不再提示。";
// clang-format on

}  // namespace tarnwey
