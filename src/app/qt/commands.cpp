/*
 * Holds the fixed menu and toolbar tables of the Qt window, together with the toolbar tooltips.
 * Each MenuCommand pairs a command id with a menu path, where '|' joins nested menus, and a
 * caption whose text after a tab shows the shortcut. Some entries also give the key, and one sets
 * a further boolean field. Entries with id 0 and no caption sit between groups. The ids are the
 * keys of the frame's commandHandlers: 1479 is "Compute/&Verify MD5 Sums", and 5204 to 5206 copy,
 * move and delete the listed files.
 */
#include "app/qt/commands.h"

namespace lt::qt {

// A function-local static is built once, on the first call, and is returned by reference, so every
// caller shares one table.
const std::vector<MenuCommand>& MenuCommands() {
  // The caption and the key need not match. For 1445 the caption shows "Ctrl+(Num+)" while the key
  // is "Ctrl++". For 1501 the key "Ctrl+H" is given with no tab text in the caption.
  static const std::vector<MenuCommand> kCommands = {
      // File
      {1400, "&File", "Select &Files\tCtrl+O", "Ctrl+O"},
      {1405, "&File", "Select &Directory"},
      {1454, "&File", "Search Fa&vorites"},
      {1410, "&File", "Read from &Clipboard\tCtrl+B", "Ctrl+B"},
      {1412, "&File", "Read &Internet File\tCtrl+I", "Ctrl+I"},
      {1414, "&File", "&Extract by base Url"},
      {6428, "&File", "L&oad Text File"},
      {0, "&File", nullptr},
      {1420, "&File", "S&ave List as\tCtrl+S", "Ctrl+S"},
      {1530, "&File|&Session", "&Save as"},
      {1531, "&File|&Session", "&Load"},
      {1532, "&File|&Session", "&Append other Session"},
      {1534, "&File|&Session", "&Remove other Session"},
      {0, "&File", nullptr},
      {1460, "&File", "&Wipe out"},
      {0, "&File", nullptr},
      {1462, "&File", "S&top Search\tCtrl+Q", "Ctrl+Q"},
      {1465, "&File", "S&kip File"},
      {0, "&File", nullptr},
      {1471, "&File", "E&xit"},
      // Edit
      {1500, "&Edit", "&Remove Dupes\tCtrl+R", "Ctrl+R"},
      {6424, "&Edit", "Remo&ve Items listed in Text file"},
      {1501, "&Edit", "Replace &Text", "Ctrl+H"},
      {4223, "&Edit", "&Unescape Urls"},
      {1452, "&Edit", "C&lear Results\tCtrl+L", "Ctrl+L"},
      {0, "&Edit", nullptr},
      {1422, "&Edit", "&Copy List to Clipboard"},
      {1434, "&Edit", "&Print List\tCtrl+P", "Ctrl+P"},
      {1435, "&Edit", "Printer F&ont"},
      {0, "&Edit", nullptr},
      {1551, "&Edit|&Sort Items by", "&Length"},
      {1552, "&Edit|&Sort Items by", "&Ending"},
      {1555, "&Edit|&Sort Items by", "&Symbol"},
      {1557, "&Edit|&Sort Items by", "&Number"},
      {1553, "&Edit|&Sort Items by", "trailing &File number"},
      {1554, "&Edit|&Sort Items by", "trailing &Remote File number\tF2", "F2"},
      {1445, "&Edit", "R&esize List columns\tCtrl+(Num+)", "Ctrl++"},
      {0, "&Edit", nullptr},
      {1442, "&Edit", "&Find in list\tCtrl+F", "Ctrl+F"},
      {1515, "&Edit", "Find &next\tF3", "F3"},
      {1516, "&Edit", "Find prev&ious\tF4", "F4"},
      {1517, "&Edit", "Select all list entries ..."},
      {1518, "&Edit", "Delete all list entries ..."},
      {1519, "&Edit", "Edit List Entry"},
      // View
      {1488, "&View", "&Build domains\tCtrl+M", "Ctrl+M"},
      {1544, "&View", "&Toggle View\tCtrl+Tab", "Ctrl+Tab"},
      {1545, "&View", "&Rebuild domains after search", nullptr, true},
      {1439, "&View|&Hit rates", "&Over all"},
      // File lists
      {1480, "File &List|&New File List", "Select &Directory"},
      {1481, "File &List|&New File List", "Select &Files"},
      {1477, "File &List|&New File List", "&Read from Text File"},
      {1482, "File &List|&New File List", "&Empty (Drag'n Drop)"},
      {1478, "File &List", "&Search Files from List"},
      {1474, "File &List", "&Refresh File List"},
      {1475, "File &List", "Compare &List to Disk Files"},
      {1476, "File &List", "Create &Batch File"},
      {6480, "File &List", "&Find Duplicate Files"},
      {1479, "File &List", "Compute/&Verify MD5 Sums"},
      {5204, "File &List", "Cop&y listed Files to ..."},
      {5205, "File &List", "M&ove listed Files to ..."},
      {5206, "File &List", "&Delete listed Files ..."},
      {0, "File &List", nullptr},
      {5201, "File &List", "Files < &8 Minutes"},
      {1455, "File &List", "&IE Cache Files < 1 hour"},
      {6216, "File &List", "Re&cycled"},
      {6218, "File &List", "&Temp Folder"},
      {5202, "File &List", "Recent Doc&uments"},
      // Tools
      {1502, "&Tools", "&Parse Text Files"},
      {1507, "&Tools", "Parse &CSV Files"},
      {1503, "&Tools|&Generate", "&Urls"},
      {1506, "&Tools|&Generate", "&Date Pattern"},
      {0, "&Tools", nullptr},
      {2100, "&Tools|&Internet", "&Download File"},
      {2110, "&Tools|&Internet", "&Batch Download"},
      {2112, "&Tools|&Internet", "&Read Internet Files"},
      {2114, "&Tools|&Internet", "&Test Url Status"},
      {2116, "&Tools|&Internet", "&Proxy List"},
      {5100, "&Tools|&Browser", "&History Index.dat"},
      {5110, "&Tools|&Browser", "&Cache Index.dat"},
      {5190, "&Tools|&Browser", "C&ookies Index.dat file"},
      {5191, "&Tools|&Browser", "Cookies &Text files"},
      {1490, "&Tools|&Browser", "&Edit Typed URLs"},
      {1492, "&Tools|&Browser", "Edit &About URLs"},
      {5180, "&Tools|&Browser", "&Index.dat files"},
      {1493, "&Tools|&Browser", "&RAS Autodial Addresses"},
      {5170, "&Tools|&Firefox", "&History file"},
      {5172, "&Tools|&Firefox", "&Form history file"},
      {5174, "&Tools|&Firefox", "E&xtract Bookmark Icons"},
      {5160, "&Tools|&Firefox", "&Netscape 4.x history file"},
      {0, "&Tools", nullptr},
      {1461, "&Tools|&Misc", "&Privacy"},
      {5194, "&Tools|&Misc", "&Join Download files"},
      {5196, "&Tools|&Misc", "Reduce &Html files"},
      {5200, "&Tools|&Misc", "Files in &use"},
      {5203, "&Tools|&Misc", "List P&rocesses"},
      // Options
      {1456, "&Options", "&Edit Options"},
      {1415, "&Options", "Search &Options\tCtrl+T", "Ctrl+T"},
      {5410, "&Options|Search &Settings", "Save &as"},
      {5400, "&Options|Search &Settings", "&Save now"},
      {5420, "&Options|Search &Settings", "&Load"},
      // Help
      {1540, "&Help", "&Help\tF1", "F1"},
      {1542, "&Help", "&About"},
  };
  return kCommands;
}

const std::vector<int>& ToolbarCommands() {
  // 0 entries mark gaps between button groups. Ids 4221, 1440, 1450, 1451, 1453 and 1458 appear
  // here but in no MenuCommands entry.
  static const std::vector<int> kToolbar = {1400, 1405, 1412, 1455, 1454, 1410, 1414, 1502, 0,
                                            1415, 0,    1420, 1422, 1434, 4221, 1440, 0,    1442,
                                            0,    1453, 0,    1445, 0,    1456, 0,    1450, 1451,
                                            1458, 0,    1452, 1462, 1465, 0,    1471};
  return kToolbar;
}

// Every non-zero toolbar id has a case, and anything else gets nullptr. alternate changes the text
// only for 1420, 1422, 1434, 1453 and 1462; the other ids ignore it.
const char* ToolTip(int id, bool alternate) {
  switch (id) {
    case 1400:
      return "Select Files";
    case 1405:
      return "Select Directory";
    case 1410:
      return "Read Clipboard";
    case 1412:
      return "Read Internet File";
    case 1414:
      return "Extract by base Url";
    case 1415:
      return "Search Options";
    case 1420:
      return alternate ? "Save folder to file" : "Save as Text file";
    case 1422:
      return alternate ? "Copy folder to Clipboard" : "Copy list to Clipboard";
    case 1434:
      return alternate ? "Print folder" : "Print list";
    case 1440:
      return "Save as CSV File";
    case 1442:
      return "Find in list";
    case 1445:
      return "Resize list columns";
    case 1450:
      return "New window";
    case 1451:
      return "Text window";
    case 1452:
      return "Clear results";
    case 1453:
      return alternate ? "Toggle View" : "Build Domains";
    case 1462:
      return alternate ? "Stop current Process" : "Stop Search";
    case 1465:
      return "Skip file";
    case 1471:
      return "Exit";
    case 1455:
      return "Cache files < 1 hour (the browsers' cache folder)";
    case 1454:
      return "Search Favorites (the .url shortcut files of the favorites folder)";
    case 1456:
      return "Options";
    case 1458:
      return "Show in the file manager";
    case 4221:
      return "Save as Html File";
    case 1502:
      return "Parse Text files";
    default:
      return nullptr;
  }
}

}  // namespace lt::qt
