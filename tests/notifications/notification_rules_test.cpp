// The portable rules of toasts: targets, the toast document, the registration comparison and
// what a click does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notifications/notification_target.h"
#include "notifications/toast_activation.h"
#include "notifications/toast_xml.h"

namespace tarnwey {
namespace {

// A canonical lower-case UUID of 36 characters. The tables below vary its length, letter case and
// hyphens to find where a target stops being accepted.
constexpr const char* uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";

struct TargetCase {
  std::string text;
  bool valid;
};

TEST(NotificationTarget, FollowsTheGrammar) {
  // A std::string, because `"workflow:" + uuid` would try to add two pointers.
  const std::string u = uuid;
  const std::vector<TargetCase> cases = {
      {"attention", true},
      {"Attention", false},
      {"attention:", false},
      {"attention ", false},
      {"workflow:" + u, true},
      {"workflow:0F8FAD5B-D9CB-469F-A165-70867728950E", true},
      {"workflow:0f8FAD5B-d9cb-469F-a165-70867728950E", true},
      {"Workflow:" + u, false},
      {"remote:" + u, true},
      {"local:" + u, true},
      {"brain:" + u, true},
      {"node:" + u, false},
      {"workflow:" + u.substr(1), false},          // 35 characters
      {"workflow:" + u + "0", false},              // 37 characters
      {"workflow:0f8fad5bd-9cb-469f-a165-70867728950e", false},  // hyphen moved
      {"workflow:{" + u.substr(1, 34) + "}", false},            // braces
      {"workflow:0f8fad5b-d9cb-469f-a165-70867728950g", false},  // not hexadecimal
      {"workflow::" + u.substr(1), false},
      {"workflow: " + u.substr(1), false},
      {"workflow:0f8fad5b-d9cb-469f-a165-7086772895\xc3\xa9", false},
      {"", false},
      {":", false},
  };
  // The text is streamed so that a failure names its row.
  for (const auto& c : cases) EXPECT_EQ(is_valid_notification_target(c.text), c.valid) << c.text;
  // 9 characters of prefix and 36 of UUID give 45, and `local:` gives 6 + 36 = 42. The longest
  // target accepted above therefore fits into the 64 units that handle_activation reads.
  EXPECT_EQ(("workflow:" + u).size(), 45U);
  EXPECT_EQ(("local:" + u).size(), 42U);
}

TEST(ToastXml, EscapesEveryTextOnceAndPutsTheAudioElementLast) {
  // The ampersand has to be replaced first, or all characters in a single pass. Replacing `<`
  // first and `&` afterwards would turn `<` into `&amp;lt;`.
  EXPECT_EQ(escape_xml(R"(a&b<c>d"e'f)"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
  // Text that already looks escaped gets no special treatment: its `&` becomes `&amp;` and the
  // remaining `amp;` is kept, so the toast shows exactly what was passed in.
  EXPECT_EQ(escape_xml("&amp;"), "&amp;amp;");
  // Bytes outside ASCII pass through as they are, with no character references.
  EXPECT_EQ(escape_xml("任务 ok"), "任务 ok");

  // Title and body are escaped separately, and with `false` as the last argument there is no audio
  // element at all.
  EXPECT_EQ(toast_xml("attention", "Tarnwey · &amp;", "a<b", false),
            "<toast launch=\"attention\"><visual><binding template=\"ToastGeneric\"><text>Tarnwey · &amp;amp;</text>"
            "<text>a&lt;b</text></binding></visual></toast>");
  // With `true` the silent audio element follows the closed `visual`, still inside `toast`.
  EXPECT_EQ(toast_xml("attention", "t", "b", true),
            "<toast launch=\"attention\"><visual><binding template=\"ToastGeneric\"><text>t</text><text>b</text>"
            "</binding></visual><audio silent=\"true\"/></toast>");
}

// An absent optional stands for a path or a value that could not be had, and each of the three is
// enough to make the comparison fail.
struct RegistrationCase {
  const char* name;
  std::optional<std::filesystem::path> executable;
  std::optional<std::string> server;
  std::optional<std::string> activator;
  bool registered;
};

TEST(ToastRegistration, ComparesByLengthAndFoldsOnlyAsciiLetters) {
  const std::filesystem::path exe = "/opt/Tarnwey/Tarnwey";
  // The one accepted form: the path in quotes, a single space, then the switch.
  const std::string command = "\"/opt/Tarnwey/Tarnwey\" -ToastActivated";
  const std::string clsid = "{64D03DBD-AEC3-4D61-97B8-E0AC5B9D0734}";
  // Each refused row departs from the "exact" row in a single point, so a failure shows which part
  // of the comparison has changed.
  const std::vector<RegistrationCase> cases = {
      {"exact", exe, command, clsid, true},
      {"path and switch in other case", exe, "\"/OPT/tarnwey/TARNWEY\" -toastactivated", clsid, true},
      {"class id in lower case", exe, command, "{64d03dbd-aec3-4d61-97b8-e0ac5b9d0734}", true},
      {"path unquoted", exe, "/opt/Tarnwey/Tarnwey -ToastActivated", clsid, false},
      {"two spaces", exe, "\"/opt/Tarnwey/Tarnwey\"  -ToastActivated", clsid, false},
      {"trailing space", exe, command + " ", clsid, false},
      {"class id without braces", exe, command, "64D03DBD-AEC3-4D61-97B8-E0AC5B9D0734", false},
      {"no server value", exe, std::nullopt, clsid, false},
      {"no activator value", exe, command, std::nullopt, false},
      {"no executable path", std::nullopt, command, clsid, false},
  };
  for (const auto& c : cases) EXPECT_EQ(toast_registration_matches(c.executable, c.server, c.activator), c.registered) << c.name;
  // Only A-Z fold: a non-ASCII letter must match exactly.
  EXPECT_TRUE(equal_folding_ascii_case("ÄbC", "Äbc"));
  // These are the UTF-8 bytes of Ä and ä. They differ only by 0x20 in the second byte, just as `A`
  // and `a` do, so a fold that flipped that bit in any byte would wrongly call them equal.
  EXPECT_FALSE(equal_folding_ascii_case("\xc3\x84", "\xc3\xa4"));
}

// Records the targets a click hands over.
struct Clicks {
  std::vector<std::string> targets;
  // The handler keeps a pointer to this object, so the object must stay where it is and outlive
  // every call of the handler.
  ActivationHandler handler() {
    return [this](const std::string& target) { targets.push_back(target); };
  }
};

// Text of an exact length for the limit tests. Its letters form no valid target, so as arguments
// it never leads to a callback.
std::u16string units(std::size_t count, char16_t unit = u'a') { return std::u16string(count, unit); }

TEST(HandleActivation, ReadsBoundedStrictTextAndCallsBackOnlyForValidTargets) {
  const std::u16string app = u"com.tarnwey.desktop";
  const std::u16string conversation = u"workflow:0f8fad5b-d9cb-469f-a165-70867728950e";
  struct Case {
    const char* name;
    std::optional<std::u16string> app_id;  // none: a null pointer
    // Null and empty arguments are separate rows, though both mean `attention`.
    std::optional<std::u16string> arguments;
    // The expected callbacks in order; an empty list means the click is dropped.
    std::vector<std::string> targets;
  };
  // An id that differs only in letter case is refused, unlike the registration's class id, which
  // folds ASCII letters. The lone surrogate U+D800 has no UTF-8 form, so those arguments are
  // dropped as a whole and not cut down to `attention`.
  const std::vector<Case> cases = {
      {"a conversation key", app, conversation, {"workflow:0f8fad5b-d9cb-469f-a165-70867728950e"}},
      {"empty arguments", app, u"", {"attention"}},
      {"null arguments", app, std::nullopt, {"attention"}},
      {"the id in other letter case", u"com.Tarnwey.desktop", conversation, {}},
      {"a null id", std::nullopt, conversation, {}},
      {"a malformed UUID", app, u"workflow:0f8fad5b-d9cb-469f-a165-70867728950", {}},
      {"an unpaired surrogate", app, u"attention\xD800", {}},
      {"arguments of 65 units", app, units(65), {}},
      {"an id of 129 units", units(129), u"", {}},
  };
  for (const auto& c : cases) {
    // A fresh recorder per row, so that no target carries over from an earlier click.
    Clicks clicks;
    handle_activation(c.app_id ? c.app_id->c_str() : nullptr, c.arguments ? c.arguments->c_str() : nullptr,
                      "com.tarnwey.desktop", clicks.handler());
    // Comparing the whole list also catches a callback made twice.
    EXPECT_EQ(clicks.targets, c.targets) << c.name;
  }
}

TEST(HandleActivation, LimitsCountUnitsWithoutTheTerminatorAndNeverReadPastThem) {
  // Exactly at the limits the text is read (and then judged); one more unit and it is not.
  std::vector<std::string> seen;
  // The expected id is made just as long, so that the 128-unit id can match. A limit that counted
  // the terminator would refuse it and leave `seen` empty.
  const auto expect_app_id = std::string(128, 'a');
  const auto id128 = units(128);
  handle_activation(id128.c_str(), u"attention", expect_app_id, [&](const std::string& t) { seen.push_back(t); });
  EXPECT_EQ(seen, std::vector<std::string>{"attention"});

  // 64 units of arguments are read in full (no valid target, so nothing is called back), and
  // 65 units with no terminator are never read beyond the 65th: the buffer ends there.
  Clicks clicks;
  const auto args64 = units(64);
  handle_activation(u"com.tarnwey.desktop", args64.c_str(), "com.tarnwey.desktop", clicks.handler());
  // Index 64 is the last one in the array, so a search for the terminator at index 65 would read
  // outside it.
  char16_t unterminated[65];
  std::fill(std::begin(unterminated), std::end(unterminated), u'a');
  handle_activation(u"com.tarnwey.desktop", unterminated, "com.tarnwey.desktop", clicks.handler());
  char16_t unterminated_id[129];
  std::fill(std::begin(unterminated_id), std::end(unterminated_id), u'a');
  // Empty arguments would report `attention` if the id were accepted, so the silence comes from
  // the id.
  handle_activation(unterminated_id, u"", "com.tarnwey.desktop", clicks.handler());
  EXPECT_TRUE(clicks.targets.empty());
}

TEST(HandleActivation, AFailingCallbackDoesNotEscape) {
  // Empty arguments count as `attention`, so the callback really runs and throws.
  EXPECT_NO_THROW(handle_activation(u"com.tarnwey.desktop", u"", "com.tarnwey.desktop",
                                    [](const std::string&) { throw std::runtime_error("page gone"); }));
}

TEST(OnNotificationActivated, NewestTargetWinsAndAPoisonedSlotDropsIt) {
  // The slot holds one target and no queue: each activation replaces the one before it.
  Guarded<std::optional<std::string>> slot;
  int shown = 0;
  auto show = [&] { ++shown; };
  on_notification_activated(slot, show, "attention");
  on_notification_activated(slot, show, "local:0f8fad5b-d9cb-469f-a165-70867728950e");
  // The guard yields the optional itself, so an empty slot would compare unequal here and not be
  // dereferenced.
  EXPECT_EQ(*slot.lock(), "local:0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(shown, 2);

  // The guard is a temporary that ends with this statement, so the next activation can take the
  // lock.
  slot.lock().mark_poisoned();
  on_notification_activated(slot, show, "attention");
  EXPECT_EQ(*slot.lock(), "local:0f8fad5b-d9cb-469f-a165-70867728950e");
  // The window is shown even though the target was dropped: the click still has a visible effect,
  // and the slot keeps its earlier value.
  EXPECT_EQ(shown, 3);
}

}  // namespace
}  // namespace tarnwey
