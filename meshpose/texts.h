// The placement editor's fixed texts.
// Each constant holds GBK bytes; the comment gives the text.
#pragma once

namespace meshpose_text {

// ZEPH模型坐标修改器
inline constexpr const char APP_TITLE[] = "ZEPH\xC4\xA3\xD0\xCD\xD7\xF8\xB1\xEA\xD0\xDE\xB8\xC4\xC6\xF7";
// ZEPH模型坐标修改器  by tamberlo
inline constexpr const char FORM_CAPTION[] = "ZEPH\xC4\xA3\xD0\xCD\xD7\xF8\xB1\xEA\xD0\xDE\xB8\xC4\xC6\xF7  by tamberlo";
// 矩阵
inline constexpr const char LABEL_MATRIX[] = "\xBE\xD8\xD5\xF3";
// 修改前请做好备份！！
inline constexpr const char LABEL_BACKUP[] = "\xD0\xDE\xB8\xC4\xC7\xB0\xC7\xEB\xD7\xF6\xBA\xC3\xB1\xB8\xB7\xDD\xA3\xA1\xA3\xA1";
// 修改
inline constexpr const char BUTTON_MODIFY[] = "\xD0\xDE\xB8\xC4";
// 打开
inline constexpr const char BUTTON_OPEN[] = "\xB4\xF2\xBF\xAA";
// OK
inline constexpr const char MESSAGE_OK[] = "OK";

}  // namespace meshpose_text
