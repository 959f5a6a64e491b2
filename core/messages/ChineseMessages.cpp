// The messages in Chinese.
#include "core/messages/MessageTexts.h"

namespace larkspan::core {

namespace {

using enum MessageId;

// Each row pairs an id with its text, and the rows must follow the order that the assertion below
// checks. The {} fields carry no numbers, so values fill them from left to right. A translation
// therefore has to keep the order of the English row: ConvertedAlready takes the date first and
// the offset second in both languages, and a sentence that named the offset first would show the
// two swapped. Where Chinese grammar prefers another order, reword the sentence around the fields.
// Adding, removing or moving a field means changing both tables and the code that supplies the
// values.
constexpr MessageTable kChinese = {{
    {FileFailure, "{} '{}'：{}"},

    {CannotOpenFile, "无法打开文件"},
    {CannotReadFile, "无法读取文件"},
    {CannotWriteFile, "无法写入文件"},
    {CannotCreateFile, "无法创建文件"},
    {CannotReplaceFile, "无法替换文件"},
    {CannotRewriteFileInPlace, "无法原地改写文件"},
    {CannotFinishRewritingFile, "无法完成改写文件"},
    {CannotFinishRewriting, "无法完成改写"},
    {CannotRemoveFile, "无法删除文件"},
    {CannotRemoveFolder, "无法删除文件夹"},
    {CannotConvertFile, "无法转换文件"},
    {CannotCreateFolder, "无法创建文件夹"},
    {CannotListFolder, "无法列出文件夹"},
    {CannotOpenFolder, "无法打开文件夹"},
    {CannotSync, "无法写入磁盘"},
    {CannotLockFile, "无法锁定文件"},
    {CannotCopyFile, "无法复制文件"},
    {CannotSetFileTimes, "无法设置文件的时间"},
    {CannotReadFilePermissions, "无法读取文件的权限"},
    {CannotSetFilePermissions, "无法设置文件的权限"},
    {CannotPreviewRun, "无法预览转换"},
    {CannotBackUpTo, "无法备份到"},
    {CannotRestore, "无法还原"},
    {CannotRestoreFrom, "无法从此还原"},
    {CannotContinueBackup, "无法继续未完成的转换的备份"},

    {NotRegularFile, "不是普通文件"},
    {FileMissing, "文件不存在"},
    {NotOwnFile, "不是只有一个名称的普通文件"},
    {NamesOutsideTree, "它还有其他名称（硬链接），可能位于Envir目录之外"},
    {NotOwnFolder, "不是文件夹（其位置上是链接或文件）"},
    {ReadOnlyFile, "文件为只读"},
    {AnotherFileUnderTheName, "该名称现指向另一个文件，而非正在改写的文件"},
    {LeadsOutsideTree, "它通向Envir目录之外"},
    {LinkLeadsNowhere, "链接指向的文件不存在"},
    {ReplacedDuringRun, "在转换期间被替换"},
    {OutOfMemory, "内存不足"},
    {OutOfMemoryForBytes, "内存不足，无法读入其 {} 字节"},
    {NotARunRecord, "不是转换记录"},
    {EveryLogNameTaken, "这一秒的所有日志名称都已被占用"},
    {NoEnvirDirectoryNamed, "未指定Envir目录"},
    {BackupFolderInsideEnvir, "该文件夹位于Envir目录之内"},
    {LogFolderInsideEnvir, "日志文件夹位于Envir目录之内，其中的链接可以把日志引到任何地方"},
    {BackupFolderTaken, "该文件夹已存有备份；请选择一个空文件夹"},
    {NotABackupManifest, "不是本工具的备份清单（第 {} 行）"},
    {BackupOfAnotherEnvir, "其中保存的是Envir目录 '{}' 的原文件，而不是 '{}' 的"},
    {RestoreWhileConverting, "有转换正在处理它（{}）"},
    {UnfinishedRewriteInPreview, "上次中断的转换留下了未完成的改写；须先以非预览方式转换来完成它"},
    {NewContentsWholeIn, "{}；新内容完整保存在 '{}'"},
    {CopyingTo, "{}（复制到 '{}'）"},

    {SystemNotFound, "文件或文件夹不存在"},
    {SystemAccessDenied, "拒绝访问"},
    {SystemNotPermitted, "不允许的操作"},
    {SystemReadOnlyFileSystem, "文件系统为只读"},
    {SystemNoSpace, "磁盘空间不足"},
    {SystemIsAFolder, "它是文件夹"},
    {SystemNotAFolder, "路径中的某一部分不是文件夹"},
    {SystemTooManyLinks, "链接过多，或链接形成了循环"},
    {SystemFileExists, "文件已存在"},
    {SystemBusy, "文件正被另一个进程使用"},
    {SystemNameTooLong, "名称过长"},
    {SystemInputOutput, "输入/输出错误"},
    {SystemTooManyOpenFiles, "打开的文件过多"},
    {SystemCrossDevice, "它位于另一个磁盘上"},
    {SystemFolderNotEmpty, "文件夹不是空的"},
    {SystemInvalidName, "名称无效"},
    {SystemReaderGone, "读取输出的程序已将其关闭"},
    {SystemClosedHandle, "输出已关闭"},
    {SystemOther, "系统错误 {}"},

    {LeftoverRestoredNothingConverted,
     "上次中断的转换留下了一个改写到一半的文件，现已恢复完整（见日志 {}），但那次转换已改动过"
     "此Envir目录：本次未转换任何内容"},
    {InterruptedLogHoldsWhatWasDone, "已中断；转换日志记录了已完成的部分"},
    {InterruptedBeforeRun, "在转换开始前已中断；未作任何改动"},
    {ConvertedAlready,
     "此Envir目录已于{}转换过（偏移{}），再次转换会重复增加偏移。未作任何改动（--again 仍会转换）"},
    {UnfinishedRun,
     "此Envir目录于{}开始的转换（偏移{}）没有完成（{}）。未作任何改动：--resume 完成那次转换，"
     "--again 在目录现状上重新开始"},
    {EndedInterrupted, "它被中断了"},
    {EndedFailed, "它失败了：{}"},
    {EndedKilled, "它被终止或崩溃了"},
    {OtherSettings,
     "无法继续：此Envir目录未完成的转换使用偏移{}和{}，本次转换要求偏移{}和{}。未作任何改动"},
    {EspLayout, "ESP插件的布局"},
    {OtherLayout, "其他插件的布局"},
    {LockedByAnotherRun, "另一个转换正在处理此Envir目录：{}。未作任何改动"},
    {LockHolderStarting, "一个正在启动的进程"},
    {ResumeKeepsItsBackup,
     "无法以另一个备份继续：未完成的转换将其改动的文件的原文件保存在 '{}'，完成它会继续保存在那里。"
     "请不指定备份继续；未作任何改动"},
    {ResumeKeptNoBackup,
     "无法以备份继续：未完成的转换没有保存原文件，现在开始的备份无法还原它已改动的文件。"
     "请不指定备份继续；未作任何改动"},
    {NoFolderBesideEnvir,
     "Envir目录 '{}' 之上没有可在其旁保存备份的文件夹：请指定备份文件夹（larkspan-cli --backup "
     "DIR，或在窗口中选择）。未作任何改动"},
    {ResumeOfHashRecord,
     "未完成的转换由较早版本的Larkspan记录，其记录无法说明哪些文件已完成：请从备份还原Envir目录后"
     "再转换，或按现状重新转换"},
    {UnexpectedFailure, "意外的错误：{}"},
    {NotAnEnvirDirectory,
     "'{}' 不是Envir目录：其中没有 Market_Def、Npc_def、QuestDiary 或 "
     "EffectImageList.txt。未做任何更改"},
    {NotAnEnvirDirectorySubfolder,
     "'{}' 不是Envir目录：其中没有 Market_Def、Npc_def、QuestDiary 或 EffectImageList.txt，"
     "但其子文件夹 '{}' 是。未做任何更改"},
    {FileChangedWhileConverting, "转换期间文件被修改：{}"},
    {NothingToResume,
     "没有可继续的转换：此Envir目录没有未完成转换的记录。未作任何改动；不带 --resume 运行即可转换"},
    {ResumeTreeChanged,
     "无法继续：有{}个文件已不是未完成转换的记录所记下的内容（之后被修改、复制或还原过），"
     "记录无法说明哪些已转换："},
    {ResumeTreeChangedFile, "  {}（与记录不符）"},
    {ResumeTreeChangedMore, "  另有{}个"},
    {ResumeTreeChangedHelp,
     "未作任何改动：--again "
     "在目录现状上重新转换，或用那次转换的备份还原（--restore，或窗口的“还原”）"
     "后重新转换"},
    {RecordOfAnotherEnvir,
     "无法继续：'{}' 中未完成转换的记录是在另一个Envir目录中写下的（随目录或单独复制而来），"
     "无法说明这里哪些已转换。未作任何改动：--again 在目录现状上重新转换"},
    {ResumeOtherPluginFiles,
     "无法继续：此Envir目录未完成的转换使用的是当时的光柱插件文件 '{}' 和 '{}'，"
     "本次给出的是其他插件文件，或它们之后改动过。未作任何改动"},

    {QuestionCaption, "确认信息"},
    {UseEnvirSubfolderQuestion,
     "此文件夹不是Envir目录：'{}'\n其中没有 Market_Def、Npc_def、QuestDiary 或 "
     "EffectImageList.txt。\n改为转换其中的 '{}' 吗？"},
    {SkipDropEffectsQuestion, "找不到光柱插件文件 '{}'：不转换光柱特效，只转换其他内容吗？"},
    {DropEffectsOnlyQuestion,
     "此目录已转换，光柱特效尚未转换：现在只转换光柱特效？\n（那次转换：{}，偏移{}）"},

    {EnvirMissing, "Envir目录 '{}' 不存在"},
    {RecordNamesNoBackup,
     "此Envir目录最近一次转换的记录没有指明备份（{}）：请给出备份文件夹，--restore 文件夹"},
    {ChangedAfterRun, "转换之后Envir目录又被改动过；还原会丢失以下文件中的改动："},
    {NothingRestored, "未还原任何文件；--force 仍会还原。"},
    {RestoredLine, "已还原  {}"},
    {RemovedLine, "已删除  {}"},
    {RestoreSummary, "已还原 {} 个，已删除 {} 个，来自 {}"},

    {ManualFixHeading, "以下脚本需手动修改 ({}):"},
    {PreviewCreateLine, "创建  {}  -{} +{}"},
    {PreviewReplaceLine, "替换  {}  -{} +{}"},
    {PreviewSummary, "将有 {} 个文件改变；Envir目录中未写入任何内容"},
    {BackupLine, "备份：{}"},
    {LogLine, "日志：{}"},
    {DropEffectsSkippedLine,
     "未转换光柱特效：找不到 "
     "'{}'。以后给出插件文件（--effects、--bindings）再转换时，只转换光柱特效"},
    {DropEffectsOnlyLine,
     "此目录已于{}转换过（偏移{}），只转换了尚未转换的光柱特效；物品编号和触发编号未再增加"},
    {DropEffectsNotLeftOut,
     "未转换：找不到光柱插件文件 '{}'。请用 --effects 和 --bindings 给出插件文件，或用 --yes "
     "不转换光柱特效"},
    {UseEnvirSubfolder, "要转换它，请给出 --envir '{}'"},
    {ReportNotWritten, "无法将报告写到标准输出：{}"},
    {SeeHelp, "使用 --help 查看更多信息。"},
    {OffsetNotANumber, "'{}' 不是十进制整数"},
    {OffsetOutOfRange, "{} 不在 {} 到 {} 的范围内"},
    {HelpIntro,
     "为新引擎就地转换游戏服务端的Envir目录和光柱插件的特效文件。\n\n"
     "退出状态：0 完成，1 转换失败，2 用法有误，3 Envir目录不存在或不是Envir目录，4 已拒绝，5 "
     "无法将报告写到"
     "标准输出，6 Envir目录已转换过（见 --again），7 对它的转换没有完成（见 --resume），或拒绝"
     "继续（另一个偏移、布局或插件文件，或目录与记录不符），8 另一个转换正在处理它，9 因转换之后"
     "Envir目录被改动而拒绝还原，10 --resume 找不到未完成的转换，"
     "130 已中断（SIGINT 或 SIGTERM：完成手头的文件并写好日志）。\n\n"
     "转换日志写在工作目录下的 Logs/<yyyyMMddHHmmss>.log（无法在那里创建时，写在用户自己的日志文"
     "件夹）；Envir目录在其 .larkspan 文件夹中保存最近一次转换的记录。不给 --backup 或 --no-backup "
     "时，转换所改动文件的原文件保存在Envir目录旁的 <Envir>-备份-<yyyyMMddHHmmss>。"},
    {HelpHelp, "打印本帮助并退出"},
    {HelpEnvir, "服务端的Envir目录"},
    {HelpEffects, "插件的特效定义文件"},
    {HelpBindings, "插件的物品绑定文件"},
    {HelpEsp, "特效文件为ESP插件的布局（默认：其他插件的布局）"},
    {HelpOffset, "加到物品编号和触发标签编号上：0 到 1000000 之间的十进制整数"},
    {HelpYes, "不询问脚本是否已备份；找不到光柱插件文件时不转换光柱特效继续"},
    {HelpAgain, "即使Envir目录已转换过也转换（偏移会再加一次），或在转换未完成处重新开始"},
    {HelpResume, "以相同的偏移和布局完成此Envir目录上未完成（被终止、中断或失败）的转换"},
    {HelpJson,
     "每次退出时在标准输出打印一个 JSON 对象：schema、result、status、version 和 "
     "error，以及转换或还原所做的事"
     "（README 列出了每个键）"},
    {HelpDryRun,
     "预览：运行每一步，但不在Envir目录中创建、替换或删除任何内容，并为每个将改变的文件打印一行"
     "（日志照常写出，并注明是预览）"},
    {HelpDiff, "与 --dry-run 同用：改为打印每个将改变的文件的统一差异"},
    {HelpBackup,
     "替换每个文件之前，将其原文件按其在Envir目录下的路径复制到此文件夹（默认：Envir目录旁的 "
     "<Envir>-备份-<yyyyMMddHHmmss>）；该文件夹列出转换所创建的文件"},
    {HelpNoBackup, "不保存备份"},
    {HelpRestore,
     "不进行转换，而是放回此备份文件夹中保存的原文件（未给出时，用Envir目录最近一次转换保存的"
     "备份），删除那次转换创建的文件并清除其记录；转换之后有文件被改动时拒绝还原"},
    {HelpForce, "与 --restore 同用：转换之后被改动的文件也还原"},
    {HelpVersion, "打印版本并退出"},
    {AboutEntry, "关于"},
    {AboutText, "Larkspan {}\n许可：MIT License\n版权所有 (c) Larkspan developers"},
    {RestoreInterrupted, "还原已中断：已还原 {} 个，已删除 {} 个，来自 {}；再次还原即可完成"},
    {HelpQuiet, "不显示状态和进度：只显示提问、错误和最后的报告"},
    {HelpColor,
     "为差异着色：always 总是，never 从不，auto 只在终端上且未设置 NO_COLOR、TERM 不是 dumb 时"},
    {HelpCompletions, "打印此 shell 的补全脚本并退出"},
    {RunDeclined, "已拒绝转换：什么也没有改变"},
    // The window's progress and a run's summary.
    {ListingScripts, "正在读取脚本目录… {} 个文件"},
    {ScriptProgress, "{} / {}  {}"},
    {TimeLeftSeconds, "剩余约 {} 秒"},
    {TimeLeftMinutes, "剩余约 {} 分钟"},
    {ManualFixListHeading, "以下脚本需手动修改 ({})"},
    {SummaryComplete, "完成：{}"},
    {SummaryStopped, "已停止：{}"},
    {SummaryFailed, "转换失败：{}"},
    {SummaryScripts, "转换 {} 个脚本，{} 个需手动修改"},
    {SummaryScriptsOf, "转换 {} / {} 个脚本，{} 个需手动修改"},
    {SummaryDropEffects, "光柱特效 {} 个文件"},
    {SummaryDropEffectsSkipped, "未转换光柱特效（找不到 '{}'）"},
    {SummaryBackup, "备份在 '{}'"},
    {SummaryNothingDone, "未改变任何文件"},
    {SummaryFilesWritten, "已写入 {} 个文件"},
    {SummaryJoined, "{}，{}"},
}};
// Runs while compiling, which is possible because the table is constexpr. A new id therefore needs
// its row here and in the English table before the program builds, and a row pasted in the wrong
// place stops the build instead of showing a wrong message. The condition is about ids and their
// order: whether a text says the right thing, or has the same {} fields as its English
// counterpart, still has to be compared by eye.
static_assert(HoldsEveryIdInOrder(kChinese), "every message id needs its Chinese row, in order");

}  // namespace

// The table itself is private to this source file, and this function is the way to it from
// elsewhere. It hands out a reference to a constant with static storage, so callers may keep the
// reference for the whole run, and nothing is built or copied per call. As the table is a
// compile-time constant, it is also ready for code that runs before main.
const MessageTable& ChineseMessages() {
  return kChinese;
}

}  // namespace larkspan::core
