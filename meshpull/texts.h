// The exporter's fixed texts, as they appear in its window and OBJ files.
// Each constant holds GBK bytes; the comment gives the text.
#pragma once

namespace meshpull_text {

// meshpull ver0.06
inline constexpr const char APP_TITLE[] = "meshpull ver0.06";
// meshpull v0.06
inline constexpr const char FORM_CAPTION[] = "meshpull v0.06";
// 打开
inline constexpr const char BUTTON_OPEN[] = "\xB4\xF2\xBF\xAA";
// 保存
inline constexpr const char BUTTON_SAVE[] = "\xB1\xA3\xB4\xE6";
// 宋体
inline constexpr const char BUTTON_FONT[] = "\xCB\xCE\xCC\xE5";
// 显示导出数据
inline constexpr const char CHECK_SHOW_DATA[] = "\xCF\xD4\xCA\xBE\xB5\xBC\xB3\xF6\xCA\xFD\xBE\xDD";
// 修正模型坐标
inline constexpr const char CHECK_CORRECT[] = "\xD0\xDE\xD5\xFD\xC4\xA3\xD0\xCD\xD7\xF8\xB1\xEA";
// Tamberlo 09/4/3
inline constexpr const char LABEL_AUTHOR[] = "Tamberlo 09/4/3";
// ver 0.06
inline constexpr const char LABEL_VERSION[] = "ver 0.06";
// （会很慢）
inline constexpr const char LABEL_SLOW[] = "\xA3\xA8\xBB\xE1\xBA\xDC\xC2\xFD\xA3\xA9";
// Z.E.P.H 模型文件提取 ver0.06
inline constexpr const char MEMO_TITLE[] = "Z.E.P.H \xC4\xA3\xD0\xCD\xCE\xC4\xBC\xFE\xCC\xE1\xC8\xA1 ver0.06";
// 现在可以导出平滑组信息了
inline constexpr const char MEMO_SMOOTHING[] = "\xCF\xD6\xD4\xDA\xBF\xC9\xD2\xD4\xB5\xBC\xB3\xF6\xC6\xBD\xBB\xAC\xD7\xE9\xD0\xC5\xCF\xA2\xC1\xCB";
// 然后那个“修正模型坐标”大概可以修正60%的坐标
inline constexpr const char MEMO_CORRECTION[] = "\xC8\xBB\xBA\xF3\xC4\xC7\xB8\xF6\xA1\xB0\xD0\xDE\xD5\xFD\xC4\xA3\xD0\xCD\xD7\xF8\xB1\xEA\xA1\xB1\xB4\xF3\xB8\xC5\xBF\xC9\xD2\xD4\xD0\xDE\xD5\xFD" "60%\xB5\xC4\xD7\xF8\xB1\xEA";
// PS:
inline constexpr const char MEMO_PS[] = "PS:";
// 由于我将要参加“挑战杯”竞赛
inline constexpr const char MEMO_CONTEST[] = "\xD3\xC9\xD3\xDA\xCE\xD2\xBD\xAB\xD2\xAA\xB2\xCE\xBC\xD3\xA1\xB0\xCC\xF4\xD5\xBD\xB1\xAD\xA1\xB1\xBE\xBA\xC8\xFC";
// 估计没多少时间来完善这个程序了
inline constexpr const char MEMO_NO_TIME[] = "\xB9\xC0\xBC\xC6\xC3\xBB\xB6\xE0\xC9\xD9\xCA\xB1\xBC\xE4\xC0\xB4\xCD\xEA\xC9\xC6\xD5\xE2\xB8\xF6\xB3\xCC\xD0\xF2\xC1\xCB";
// 0.07遥遥无期~~~~~
inline constexpr const char MEMO_NEXT[] = "0.07\xD2\xA3\xD2\xA3\xCE\xDE\xC6\xDA~~~~~";
// 块
inline constexpr const char LIST_CHUNK[] = "\xBF\xE9";
// \t地址 
inline constexpr const char LIST_ADDRESS[] = "\t\xB5\xD8\xD6\xB7 ";
// \t跳转\t
inline constexpr const char LIST_JUMP[] = "\t\xCC\xF8\xD7\xAA\t";
// 块大小=
inline constexpr const char INSPECT_SIZE[] = "\xBF\xE9\xB4\xF3\xD0\xA1=";
// 顶点块？
inline constexpr const char INSPECT_VERTICES[] = "\xB6\xA5\xB5\xE3\xBF\xE9\xA3\xBF";
// 面块 
inline constexpr const char INSPECT_FACES[] = "\xC3\xE6\xBF\xE9 ";
// 贴图坐标块 
inline constexpr const char INSPECT_UVS[] = "\xCC\xF9\xCD\xBC\xD7\xF8\xB1\xEA\xBF\xE9 ";
// TMAP（这是啥？）
inline constexpr const char INSPECT_TMAP_TITLE[] = "TMAP\xA3\xA8\xD5\xE2\xCA\xC7\xC9\xB6\xA3\xBF\xA3\xA9";
// TMAP块大小=
inline constexpr const char INSPECT_TMAP_SIZE[] = "TMAP\xBF\xE9\xB4\xF3\xD0\xA1=";
// NORM（法线向量？） 
inline constexpr const char INSPECT_NORM_TITLE[] = "NORM\xA3\xA8\xB7\xA8\xCF\xDF\xCF\xF2\xC1\xBF\xA3\xBF\xA3\xA9 ";
// NORM块大小=
inline constexpr const char INSPECT_NORM_SIZE[] = "NORM\xBF\xE9\xB4\xF3\xD0\xA1=";
// 数据块超出了块的末尾
inline constexpr const char INSPECT_PAST_END[] = "\xCA\xFD\xBE\xDD\xBF\xE9\xB3\xAC\xB3\xF6\xC1\xCB\xBF\xE9\xB5\xC4\xC4\xA9\xCE\xB2";
// 顶点 OK
inline constexpr const char PROGRESS_VERTICES[] = "\xB6\xA5\xB5\xE3 OK";
// 面 OK
inline constexpr const char PROGRESS_FACES[] = "\xC3\xE6 OK";
// 贴图坐标 OK
inline constexpr const char PROGRESS_UVS[] = "\xCC\xF9\xCD\xBC\xD7\xF8\xB1\xEA OK";
// TMAP OK
inline constexpr const char PROGRESS_TMAP[] = "TMAP OK";
// 法向量1 OK
inline constexpr const char PROGRESS_NORMALS_1[] = "\xB7\xA8\xCF\xF2\xC1\xBF" "1 OK";
// 法向量2 OK
inline constexpr const char PROGRESS_NORMALS_2[] = "\xB7\xA8\xCF\xF2\xC1\xBF" "2 OK";
// # 共 
inline constexpr const char OBJ_COMMENT_START[] = "# \xB9\xB2 ";
//  个顶点
inline constexpr const char OBJ_COMMENT_VERTICES[] = " \xB8\xF6\xB6\xA5\xB5\xE3";
//  个贴图坐标
inline constexpr const char OBJ_COMMENT_UVS[] = " \xB8\xF6\xCC\xF9\xCD\xBC\xD7\xF8\xB1\xEA";
//  个法向量
inline constexpr const char OBJ_COMMENT_NORMALS[] = " \xB8\xF6\xB7\xA8\xCF\xF2\xC1\xBF";
// Saving
inline constexpr const char CAPTION_SAVING[] = "Saving";
// meshpull 0.06
inline constexpr const char CAPTION_AFTER_SAVE[] = "meshpull 0.06";
// OK
inline constexpr const char MESSAGE_OK[] = "OK";

}  // namespace meshpull_text
