#include "testing/scripted_keyboard.h"

#include <algorithm>

namespace zelt {

void ScriptedKeyboard::type(int key, std::uint64_t after_ms) {
  std::pair<std::uint64_t, int> entry{clock_.now_ms + after_ms, key};
  auto later = std::upper_bound(keys_.begin(), keys_.end(), entry,
                                [](const auto& a, const auto& b) { return a.first < b.first; });
  keys_.insert(later, entry);
}

int ScriptedKeyboard::take_due() {
  if (keys_.empty() || keys_.front().first > clock_.now_ms) return -1;
  int key = keys_.front().second;
  keys_.pop_front();
  return key;
}

int ScriptedKeyboard::poll_key() { return take_due(); }

int ScriptedKeyboard::wait_key(std::uint32_t ms) {
  ++waits;
  if (on_wait) on_wait();
  int key = take_due();
  if (key >= 0) return key;
  std::uint64_t end = clock_.now_ms + ms;
  if (!keys_.empty() && keys_.front().first <= end) {
    clock_.now_ms = keys_.front().first;
    return take_due();
  }
  clock_.now_ms = end;
  return -1;
}

int ScriptedKeyboard::read_key() {
  ++waits;
  if (on_wait) on_wait();
  if (keys_.empty()) return -1;
  if (keys_.front().first > clock_.now_ms) clock_.now_ms = keys_.front().first;
  return take_due();
}

}  // namespace zelt
