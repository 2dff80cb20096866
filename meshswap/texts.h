// The model replacer's fixed texts.
// Each constant holds GBK bytes; the comment gives the text.
#pragma once

namespace meshswap_text {

// ZEPH 模型替换工具 ver0.3
inline constexpr const char APP_TITLE[] = "ZEPH \xC4\xA3\xD0\xCD\xCC\xE6\xBB\xBB\xB9\xA4\xBE\xDF ver0.3";
// 原始模型
inline constexpr const char LABEL_SOURCE[] = "\xD4\xAD\xCA\xBC\xC4\xA3\xD0\xCD";
// 替换模型
inline constexpr const char LABEL_REPLACEMENT[] = "\xCC\xE6\xBB\xBB\xC4\xA3\xD0\xCD";
// By Tamberlo
inline constexpr const char LABEL_AUTHOR[] = "By Tamberlo";
// 替换
inline constexpr const char BUTTON_REPLACE[] = "\xCC\xE6\xBB\xBB";
// 打开
inline constexpr const char BUTTON_OPEN[] = "\xB4\xF2\xBF\xAA";
// ok
inline constexpr const char MESSAGE_OK[] = "ok";

}  // namespace meshswap_text
