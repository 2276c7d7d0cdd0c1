// The Open-with chooser on the tests' own desktop and a real display: the choice opens the file
// once in the chosen application, and nothing of it is written to the user's associations.
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>
#include <thread>

#include "linux_shell_launch/recording_desktop.h"

namespace tarnwey::testing {
namespace {

class GioAppChooser : public RecordingDesktopTest {
 protected:
  // The toolkit starts once the desktop's folders are set: GLib reads them once.
  void SetUp() override {
    RecordingDesktopTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(desktop().mime_database_built) << "update-mime-database failed";
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  }
};

// The id of the type's default application; empty when it has none.
std::string default_application_of(const char* type) {
  GAppInfo* application = g_app_info_get_default_for_type(type, FALSE);
  std::string id = application && g_app_info_get_id(application) ? g_app_info_get_id(application) : "";
  if (application) g_object_unref(application);
  return id;
}

// The first widget of `type` at or below `widget`.
GtkWidget* find_widget(GtkWidget* widget, GType type) {
  if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* child = children; child && !found; child = child->next) found = find_widget(GTK_WIDGET(child->data), type);
  g_list_free(children);
  return found;
}

// The open dialog that holds an application list.
GtkDialog* chooser_dialog() {
  GtkDialog* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item && !found; item = item->next) {
    if (GTK_IS_DIALOG(item->data) && find_widget(GTK_WIDGET(item->data), GTK_TYPE_APP_CHOOSER_WIDGET))
      found = GTK_DIALOG(item->data);
  }
  g_list_free(windows);
  return found;
}

// The application list's view and the column of its model that holds each row's application.
struct ListView {
  GtkTreeView* view = nullptr;
  int column = -1;
};
ListView list_view(GtkDialog* dialog) {
  GtkWidget* list = find_widget(GTK_WIDGET(dialog), GTK_TYPE_APP_CHOOSER_WIDGET);
  GtkWidget* view = list ? find_widget(list, GTK_TYPE_TREE_VIEW) : nullptr;
  if (!view) return {};
  GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(view));
  for (int i = 0; i < gtk_tree_model_get_n_columns(model); ++i) {
    if (g_type_is_a(gtk_tree_model_get_column_type(model, i), G_TYPE_APP_INFO)) return {GTK_TREE_VIEW(view), i};
  }
  return {};
}

// Calls `each` with every listed application's id and row until it answers true.
template <class Each>
void for_each_listed(GtkDialog* dialog, Each each) {
  const ListView list = list_view(dialog);
  if (!list.view) return;
  GtkTreeModel* model = gtk_tree_view_get_model(list.view);
  GtkTreeIter row;
  for (bool more = gtk_tree_model_get_iter_first(model, &row); more; more = gtk_tree_model_iter_next(model, &row)) {
    GAppInfo* application = nullptr;
    gtk_tree_model_get(model, &row, list.column, &application, -1);
    const std::string id = application && g_app_info_get_id(application) ? g_app_info_get_id(application) : "";
    if (application) g_object_unref(application);
    if (!id.empty() && each(id, list.view, row)) return;
  }
}

// The ids the dialog lists, for a failure's message.
std::string listed_applications(GtkDialog* dialog) {
  std::string ids = "listed:";
  for_each_listed(dialog, [&](const std::string& id, GtkTreeView*, GtkTreeIter&) {
    ids += " " + id;
    return false;
  });
  return ids;
}

// Selects the row of the application `id` in the dialog's list, as a click on it would.
bool select_application(GtkDialog* dialog, const std::string& id) {
  bool selected = false;
  for_each_listed(dialog, [&](const std::string& listed, GtkTreeView* view, GtkTreeIter& row) {
    if (listed != id) return false;
    gtk_tree_selection_select_iter(gtk_tree_view_get_selection(view), &row);
    selected = true;
    return true;
  });
  return selected;
}

// A chooser for `file`, asked for by a thread of its own and shown on this thread, the shell's
// main one. Whatever a test leaves, the chooser goes and that thread ends with it.
class OpenedChooser {
 public:
  OpenedChooser(FakeWindowShell& shell, platform::ShellLaunch& launch, const fs::path& file)
      : shell_(shell), waiter_([this, &launch, file] { outcome_ = launch.open_with_chooser(file); }) {
    if (shell_.wait_for_posted()) shell_.run_posted();
    dialog = chooser_dialog();
  }
  ~OpenedChooser() {
    if (GtkDialog* left = chooser_dialog()) gtk_widget_destroy(GTK_WIDGET(left));
    shell_.end_loop();  // a chooser never shown: its waiter learns so
    if (waiter_.joinable()) waiter_.join();
  }
  OpenedChooser(const OpenedChooser&) = delete;
  OpenedChooser& operator=(const OpenedChooser&) = delete;

  // What the request answered; once the chooser has closed.
  std::expected<void, std::string> outcome() {
    if (waiter_.joinable()) waiter_.join();
    return outcome_.value_or(std::unexpected(std::string("no answer")));
  }

  GtkDialog* dialog = nullptr;  // none when it did not open

 private:
  FakeWindowShell& shell_;
  std::optional<std::expected<void, std::string>> outcome_;
  std::thread waiter_;
};

TEST_F(GioAppChooser, TheChosenApplicationOpensTheFileOnceAndNothingOfTheChoiceIsKept) {
  const fs::path file = files / (std::string("notes") + viewed_extension);
  write_file(file, "x");
  const std::string default_before = default_application_of(viewed_type);
  // The viewer that is not the default, if either is: choosing it must not make it one.
  const std::string chosen = default_before == "tarnwey-viewer-b.desktop" ? "viewer-a" : "viewer-b";

  OpenedChooser chooser(shell, *launch, file);
  ASSERT_NE(chooser.dialog, nullptr);
  ASSERT_TRUE(select_application(chooser.dialog, "tarnwey-" + chosen + ".desktop")) << listed_applications(chooser.dialog);
  GtkWidget* select = gtk_dialog_get_widget_for_response(chooser.dialog, GTK_RESPONSE_OK);
  ASSERT_NE(select, nullptr);
  ASSERT_TRUE(gtk_widget_is_sensitive(select));
  gtk_button_clicked(GTK_BUTTON(select));
  ASSERT_EQ(chooser_dialog(), nullptr) << "the chooser stays open";

  const auto outcome = chooser.outcome();
  EXPECT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_TRUE(recorder_got(chosen + "\n" + file.string())) << received();
  EXPECT_EQ(default_application_of(viewed_type), default_before);
  const fs::path associations = desktop().root / "config" / "mimeapps.list";
  EXPECT_FALSE(fs::exists(associations)) << read_file(associations);
  EXPECT_FALSE(fs::exists(desktop().root / "home-data" / "applications" / "mimeapps.list"));
}

TEST_F(GioAppChooser, AChooserClosedWithoutAChoiceOpensNothing) {
  const fs::path file = files / (std::string("notes") + viewed_extension);
  write_file(file, "x");

  OpenedChooser chooser(shell, *launch, file);
  ASSERT_NE(chooser.dialog, nullptr);
  ASSERT_TRUE(select_application(chooser.dialog, "tarnwey-viewer-a.desktop")) << listed_applications(chooser.dialog);
  gtk_dialog_response(chooser.dialog, GTK_RESPONSE_CANCEL);
  ASSERT_EQ(chooser_dialog(), nullptr) << "the chooser stays open";

  const auto outcome = chooser.outcome();
  EXPECT_TRUE(outcome.has_value()) << outcome.error();
  EXPECT_EQ(received(), "");
  EXPECT_FALSE(fs::exists(desktop().root / "config" / "mimeapps.list"));
}

}  // namespace
}  // namespace tarnwey::testing
