#pragma once
// A tray without a screen: the test reads what the program asked for, fails the creation when
// told, and plays menu selections and icon events through the program's handlers.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/tray_icon.h"

namespace tarnwey::testing {

// What the live icon shows; shared between the factory and the icon it made.
struct FakeTrayState {
  platform::TrayIconRequest request;
  std::map<std::string, std::string> item_texts;  // by item id
  bool removed = false;
};

class FakeTrayIcons final : public platform::TrayIcons {
 public:
  std::expected<std::unique_ptr<platform::TrayIcon>, std::string> create(platform::TrayIconRequest request) override;

  std::optional<std::string> failure;  // create answers this error
  bool refuse_texts = false;           // set_item_text fails
  int creations = 0;

  // The last icon made; null before the first.
  std::shared_ptr<FakeTrayState> icon;

  // Plays the user's choice of the item `id`, or an event of the icon, through its handlers.
  void select(const std::string& id) const;
  void play(const platform::TrayIconEvent& event) const;
  // Plays a secondary activation: the item the request named for it, if any, is chosen.
  void activate_secondary() const;
};

}  // namespace tarnwey::testing
