// The close notice on Linux: where the icon shows depends on the desktop, and its hosts open the
// menu on a click rather than reporting it, so the way back is the menu's "打开 Tarnwey" or another
// start of the program.
#include "desktop/close_to_tray.h"

namespace tarnwey {

// clang-format off
const std::string_view close_notice_message = "关闭窗口后，Tarnwey 会继续在后台运行，任务不会中断。在托盘图标的菜单中选择“打开 Tarnwey”，或再次启动 Tarnwey，即可重新打开窗口；如需退出，请在同一菜单中选择“退出 Tarnwey”。点击“知道了”后不再提示。";
// clang-format on

}  // namespace tarnwey
