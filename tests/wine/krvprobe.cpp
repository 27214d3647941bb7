// krvprobe.exe: finds a top-level window by its caption, reports what it
// shows as one line of JSON, and answers it, so that tests can check message
// boxes and dialogs under Xvfb.
//
//   wine krvprobe.exe [--timeout MS] [--press ID | --close | --keep]
//                     [--set ID TEXT]... CAPTION
//
// Waits up to MS milliseconds (default 10000) for a visible top-level window
// whose caption is CAPTION, then prints
//   {"title": ..., "class": ..., "ownerClass": ..., "text": ...,
//    "controls": [{"id": .., "class": .., "style": .., "text": ..}, ...]}
// where "text" is the message of a message box (its static control 0xFFFF)
// and "ownerClass" the window class of the owner ("" when it has none).
// Bytes above 0x7F are reported as the code points U+0080..U+00FF.
// --set puts TEXT into child control ID (WM_SETTEXT) before the answer;
// --press ID sends the button command ID (default 1, IDOK); --close sends
// WM_CLOSE; --keep leaves the window alone. Exits 0 when found, 1 (printing
// "null") when no such window appeared in time. tests/wine/winetools.py
// wraps it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Search {
  const char* caption;
  HWND found;
};

BOOL CALLBACK MatchCaption(HWND window, LPARAM param) {
  Search* s = reinterpret_cast<Search*>(param);
  char text[512];
  if (IsWindowVisible(window) && GetWindowTextA(window, text, sizeof text) > 0 &&
      std::strcmp(text, s->caption) == 0) {
    s->found = window;
    return FALSE;
  }
  return TRUE;
}

// The text of a window of another process, asked for by message.
std::string TextOf(HWND window) {
  char text[4096] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 2000, &copied);
  return text;
}

std::string ClassOf(HWND window) {
  char name[256] = {};
  if (window) GetClassNameA(window, name, sizeof name);
  return name;
}

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x80) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

BOOL CALLBACK CollectChild(HWND child, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(child);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  DWORD timeout = 10000;
  enum { Press, Close, Keep } action = Press;
  int button = IDOK;
  std::vector<std::pair<int, std::string>> sets;
  const char* caption = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--timeout" && i + 1 < argc) {
      timeout = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
    } else if (a == "--press" && i + 1 < argc) {
      action = Press;
      button = std::atoi(argv[++i]);
    } else if (a == "--close") {
      action = Close;
    } else if (a == "--keep") {
      action = Keep;
    } else if (a == "--set" && i + 2 < argc) {
      sets.emplace_back(std::atoi(argv[i + 1]), argv[i + 2]);
      i += 2;
    } else {
      caption = argv[i];
    }
  }
  if (!caption) {
    std::fprintf(stderr, "usage: krvprobe [--timeout MS] [--press ID|--close|--keep] "
                         "[--set ID TEXT]... CAPTION\n");
    return 2;
  }

  Search search = {caption, nullptr};
  const DWORD start = GetTickCount();
  for (;;) {
    EnumWindows(MatchCaption, reinterpret_cast<LPARAM>(&search));
    if (search.found || GetTickCount() - start >= timeout) break;
    Sleep(50);
  }
  if (!search.found) {
    std::printf("null\n");
    return 1;
  }
  HWND window = search.found;
  // Give a freshly created box the moment it needs to fill its controls.
  Sleep(200);

  std::vector<HWND> children;
  EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&children));
  std::string message;
  std::string controls;
  for (HWND child : children) {
    const int id = GetDlgCtrlID(child);
    const std::string cls = ClassOf(child);
    const std::string text = TextOf(child);
    if (id == 0xFFFF && lstrcmpiA(cls.c_str(), "Static") == 0) message = text;
    if (!controls.empty()) controls += ", ";
    controls += "{\"id\": " + std::to_string(id) + ", \"class\": " + Json(cls) +
                ", \"style\": " + std::to_string(GetWindowLongA(child, GWL_STYLE)) +
                ", \"text\": " + Json(text) + "}";
  }
  std::printf("{\"title\": %s, \"class\": %s, \"ownerClass\": %s, \"text\": %s, "
              "\"controls\": [%s]}\n",
              Json(caption).c_str(), Json(ClassOf(window)).c_str(),
              Json(ClassOf(GetWindow(window, GW_OWNER))).c_str(), Json(message).c_str(),
              controls.c_str());
  std::fflush(stdout);

  for (const auto& s : sets) {
    HWND control = GetDlgItem(window, s.first);
    if (control) SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.second.c_str()));
  }
  if (action == Press) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
  } else if (action == Close) {
    PostMessageA(window, WM_CLOSE, 0, 0);
  }
  return 0;
}
