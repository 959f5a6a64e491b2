/*
 * Fills a folder with synthetic scripts and list files, driven by one random stream. GenerateEnvir
 * makes a Writer from the seed and takes the choices for each script from it in turn: folder,
 * encoding, line mix, size and then the lines themselves. Text is built as UTF-8 with \r\n
 * endings, turned into its final bytes and handed to WriteFile. Because the stream is shared,
 * adding, removing or moving one draw changes what is drawn after it.
 */
#include "EnvirGenerator.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/encoding/AnsiCodePage.h"

namespace larkspan::bench {
namespace fs = std::filesystem;

namespace {

// Picks use std::size, so a list may grow or shrink freely, but a new count changes what a given
// seed yields.
const char* const kPhrases[] = {"欢迎来到比奇城，勇士！",       "你需要的物品不足，请稍后再来。",
                                "本店出售各种药品与卷轴。",     "击败沃玛教主可获得丰厚奖励。",
                                "请选择你要传送的地图：",       "今日活动：双倍经验开启中。",
                                "背包空间不足，无法领取奖励。", "恭喜你完成了新手任务！",
                                "仓库管理员可以为你保管物品。", "行会战即将开始，请做好准备。"};
const char* const kItems[] = {"屠龙",     "裁决之杖",   "骨玉权杖", "嗜魂法杖", "祝福油",
                              "回城卷轴", "随机传送卷", "金创药",   "魔法药",   "超级金创药"};
const char* const kFolders[] = {"比奇城", "盟重省", "沃玛寺庙", "祖玛阁楼",
                                "活动",   "任务",   "Shop",     "Guild"};

class Writer {
 public:
  explicit Writer(std::uint64_t seed) : random_(seed) {}

  // The bound must be above zero, as it divides; results run from 0 to bound - 1.
  int Below(int bound) { return static_cast<int>(random_() % static_cast<std::uint64_t>(bound)); }
  bool Chance(int percent) { return Below(100) < percent; }

  // Mostly small scripts, a few large ones: 300 bytes to `largest` (by default 300
  // kilobytes, about 7 kilobytes on average).
  std::size_t ScriptSize(std::size_t largest) {
    // u runs from 0 up to but not including 1, and its eighth power pushes most results towards
    // the small end. With `largest` 300000 the range is 1000: u = 0.5 gives about 308 bytes, u =
    // 0.9 about 5900.
    double u = static_cast<double>(random_() % 1000000) / 1000000.0;
    // The lower limit of 300 keeps the range at 1 or more; a smaller `largest` gives 300 for every
    // u.
    double range = static_cast<double>(std::max<std::size_t>(largest, 300)) / 300.0;
    return static_cast<std::size_t>(300.0 * std::pow(range, std::pow(u, 8)));
  }

  // A line of a script; `withIndexes` scripts also hold item tags and socket commands.
  std::string ScriptLine(int& lineNumber, bool withIndexes) {
    // Counts calls, not lines of text, since one call can return up to three lines. It keeps the
    // labels within a script distinct.
    ++lineNumber;
    // Kinds 0 to 14 are the indexed lines, so starting at 15 leaves them out. With indexes, about
    // 12 calls in a hundred give a tag, 2 a socket command and 1 a tag without a number.
    int kind = withIndexes ? Below(100) : 15 + Below(85);
    std::string item = kItems[Below(std::size(kItems))];
    if (kind < 12) {
      return "<ItemShow:" + std::to_string(1 + Below(60000)) + ":" + item + ">" +
             kPhrases[Below(std::size(kPhrases))];
    }
    if (kind < 14) {
      return "SOCKETABLEITEM 1 2 3 4 5 6 7 8 " + std::to_string(1 + Below(60000));
    }
    if (kind < 15) return "欢迎<ItemShow:x:" + item + ">光临";  // cannot be converted
    if (kind < 25) return "[@main" + std::to_string(lineNumber) + "]";
    if (kind < 40) return "#IF\r\nCHECKITEM " + item + " 1";
    if (kind < 55) return "#ACT\r\nTAKE " + item + " 1\r\nGIVE " + item + " 1";
    return std::string("SENDMSG 6 ") + kPhrases[Below(std::size(kPhrases))];
  }

  std::mt19937_64 random_;
};

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // Binary mode keeps each \r\n as it is; text mode on Windows would write \r\r\n.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string Encode(const std::string& utf8, bool asUtf8) {
  return asUtf8 ? "\xEF\xBB\xBF" + utf8 : core::AnsiFromUtf8(core::Utf8View(utf8)).bytes();
}

}  // namespace

GeneratedEnvir GenerateEnvir(const fs::path& root, const EnvirOptions& options) {
  Writer writer(options.seed);
  GeneratedEnvir generated;
  generated.envir = root / "Envir";
  const char* const topFolders[] = {"Market_Def", "Npc_def", "QuestDiary"};
  for (int i = 0; i < options.scripts; ++i) {
    fs::path folder = generated.envir / topFolders[writer.Below(3)];
    // Zero to two folders below the top one; a name can repeat within a path.
    for (int depth = writer.Below(3); depth > 0; --depth)
      folder /= kFolders[writer.Below(std::size(kFolders))];
    bool utf8 = writer.Chance(3);
    bool withIndexes = writer.Chance(options.indexPercent);
    std::size_t size = writer.ScriptSize(options.largestScript);
    std::string text;
    int lineNumber = 0;
    while (text.size() < size) text += writer.ScriptLine(lineNumber, withIndexes) + "\r\n";
    // `size` is measured on the UTF-8 text before this step, while scriptBytes takes the length
    // after it.
    std::string bytes = Encode(text, utf8);
    generated.scriptBytes += bytes.size();
    // The number keeps names apart within a folder. About one in twenty ends in .TXT, which a
    // reader that matches only lower case would miss.
    WriteFile(folder / ("script" + std::to_string(i) + (writer.Chance(5) ? ".TXT" : ".txt")),
              bytes);
  }

  std::string triggers;
  for (int i = 1; i <= 20000; ++i) {
    // The number runs on across the three families and is also the tag's number: DropItem1,
    // PickUpItem2, StdModeFunc3, DropItem4.
    const char* family = i % 3 == 0 ? "StdModeFunc" : i % 3 == 1 ? "DropItem" : "PickUpItem";
    triggers += "[@" + std::string(family) + std::to_string(i) + "]\r\n#ACT\r\nSENDMSG 6 " +
                kPhrases[writer.Below(std::size(kPhrases))] + "<ItemShow:" + std::to_string(i) +
                ":" + kItems[writer.Below(std::size(kItems))] + ">\r\n\r\n";
  }
  WriteFile(generated.envir / "Market_Def" / "QFunction-0.txt",
            core::AnsiFromUtf8(core::Utf8View(triggers)).bytes());

  std::string images = ";特效资源列表\r\n";
  for (int i = 0; i < 400; ++i)
    images += "Data\\Effect" + std::to_string(i) + (i % 2 ? ".wil" : ".Pak") + "\r\n";
  WriteFile(generated.envir / "EffectImageList.txt",
            core::AnsiFromUtf8(core::Utf8View(images)).bytes());

  std::string effects =
      ";特效名 WIL资源序号 图片索引 图片张数 绘制偏移X 绘制偏移Y 播放速度 普通绘制\r\n";
  std::string bindings = ";物品名 特效名\r\n";
  for (int i = 0; i < 200; ++i) {
    // Each effect takes 8 pictures from i * 8 on, so their ranges do not meet: effect 3 has 24 to
    // 31.
    effects += "光柱" + std::to_string(i) + " 5 " + std::to_string(i * 8) + " 8 0 -20 100 1\r\n";
    // The items repeat, and the number keeps their names distinct: i = 12 binds 骨玉权杖12 to 光柱12, a
    // name the effect file also holds.
    bindings += std::string(kItems[i % std::size(kItems)]) + std::to_string(i) + " 光柱" +
                std::to_string(i) + "\r\n";
  }
  generated.effectFile = root / "Plugin" / "特效ID文件.txt";
  generated.bindingFile = root / "Plugin" / "绑定特效文件.txt";
  WriteFile(generated.effectFile, core::AnsiFromUtf8(core::Utf8View(effects)).bytes());
  WriteFile(generated.bindingFile, core::AnsiFromUtf8(core::Utf8View(bindings)).bytes());
  return generated;
}

}  // namespace larkspan::bench
