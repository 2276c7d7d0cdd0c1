/*
 * Makes tray icons that exist only as a shared `FakeTrayState`. `create` fills that state from the
 * request and gives the program an icon that writes to it. The factory keeps its own share,
 * through which the test reads the texts and plays selections and events into the program's
 * handlers.
 */
#include "fakes/fake_tray_icon.h"

namespace tarnwey::testing {
namespace {

class FakeTrayIcon final : public platform::TrayIcon {
 public:
  FakeTrayIcon(std::shared_ptr<FakeTrayState> state, const bool& refuse_texts)
      : state_(std::move(state)), refuse_texts_(refuse_texts) {}
  ~FakeTrayIcon() override { state_->removed = true; }

  std::expected<void, std::string> set_item_text(const std::string& item_id, const std::string& text) override {
    if (refuse_texts_) return std::unexpected(std::string("the menu refused the text"));
    auto found = state_->item_texts.find(item_id);
    if (found == state_->item_texts.end()) return std::unexpected("no item " + item_id);
    found->second = text;
    return {};
  }

 private:
  std::shared_ptr<FakeTrayState> state_;
  // Refers to the factory's flag, so a change after creation still counts; the factory must
  // outlive the use of its icons.
  const bool& refuse_texts_;
};

}  // namespace

std::expected<std::unique_ptr<platform::TrayIcon>, std::string> FakeTrayIcons::create(
    platform::TrayIconRequest request) {
  ++creations;
  if (failure) return std::unexpected(*failure);
  icon = std::make_shared<FakeTrayState>();
  for (const auto& entry : request.menu) {
    if (!entry.separator) icon->item_texts[entry.id] = entry.text;
  }
  // Moved only now, because the loop above still reads `request.menu`.
  icon->request = std::move(request);
  return std::make_unique<FakeTrayIcon>(icon, refuse_texts);
}

void FakeTrayIcons::select(const std::string& id) const {
  if (icon && icon->request.on_menu_selection) icon->request.on_menu_selection(id);
}

void FakeTrayIcons::play(const platform::TrayIconEvent& event) const {
  if (icon && icon->request.on_icon_event) icon->request.on_icon_event(event);
}

void FakeTrayIcons::activate_secondary() const {
  if (icon && !icon->request.secondary_activation_item.empty()) select(icon->request.secondary_activation_item);
}

}  // namespace tarnwey::testing
