#include "mainwindow/ControlDesign.h"

namespace control_design {

const std::vector<Control>& controls() {
  static const std::vector<Control> table = {
      // name, kind, caption, left, top, width, height, font points, colour, centred, hidden at start
      {"Command01", Kind::Button, "开始定时", 7440, 0, 975, 255, 0, -1, false, false},
      {"Text2", Kind::TextBox, "一键页面", 12360, 840, 1815, 270, 0, -1, false, true},
      {"Text1", Kind::TextBox, "QQ通过Visible隐藏", 12360, 480, 1815, 270, 0, -1, false, true},
      {"Text3", Kind::TextBox, "获取网页网址", 12360, 1200, 1815, 270, 0, -1, false, true},
      {"WebBrowser1", Kind::Browser, "", 0, 240, 14535, 9735, 0, -1, false, false},
      {"Check1", Kind::CheckBox, "自动黄手", 9600, -240, 2055, 735, 14.25, 0x0000FF, false, false},
      {"Check2", Kind::CheckBox, "自动回车 [慎用]", 11760, -120, 2655, 495, 14.25, 0xFF0000, false, false},
      {"Text02", Kind::TextBox, "", 5880, 0, 495, 270, 12, 0x008000, true, false},
      {"Text03", Kind::TextBox, "", 6840, 0, 495, 270, 12, 0x008000, true, false},
      {"kj3qqkj", Kind::Button, "QQ空间", 2160, 0, 1095, 255, 9, -1, false, false},
      {"kj2qqmc", Kind::Button, "QQ牧场", 1080, 0, 1095, 255, 9, -1, false, false},
      {"kj1qqnc", Kind::Button, "QQ农场", 0, 0, 1095, 255, 9, -1, false, false},
      {"Text01", Kind::TextBox, "", 4920, 0, 495, 270, 12, 0x008000, true, false},
      {"Label04", Kind::Label, "00", 6840, 0, 465, 225, 10.5, 0x0000FF, true, true},
      {"Label03", Kind::Label, "00", 5880, 0, 465, 225, 10.5, 0x0000FF, true, true},
      {"Label02", Kind::Label, "00", 4920, 0, 465, 225, 10.5, 0x0000FF, true, true},
      {"Label1(2)", Kind::Label, "秒：", 6480, 0, 615, 255, 10.5, -1, false, false},
      {"Label1(1)", Kind::Label, "分：", 5520, 0, 615, 255, 10.5, -1, false, false},
      {"Label1(0)", Kind::Label, "小时：", 4320, 0, 855, 255, 10.5, -1, false, false},
  };
  return table;
}

}  // namespace control_design
