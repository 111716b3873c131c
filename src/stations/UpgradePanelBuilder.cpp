/*
 * Lays out the upgrade screen from a list of row specs and hands its widgets to a UIManager. The
 * tree grows under an inactive root: the open button, the panel with its tabs, the money label,
 * then the manager with its fields, then the rows. Activating the root comes last and lets the
 * manager bind its handlers. Sibling order matters, since later objects draw over earlier ones:
 * the money label over the panel, each lock cover over its row's controls.
 */
#include "stations/UpgradePanelBuilder.h"

#include <array>

#include "engine/core/Scene.h"
#include "engine/ui/Widgets.h"
#include "stations/StageNode.h"
#include "stations/UIManager.h"

namespace sweetshop {

namespace {

// Layout, in pixels of a 1280 x 720 reference screen; everything is anchored to the screen's
// centre or top, so other sizes keep the arrangement.
constexpr float kPanelWidth = 1120.0f;
constexpr float kPanelHeight = 640.0f;
constexpr float kTabStrip = 60.0f;
constexpr float kRowWidth = 540.0f;
constexpr float kRowHeight = 64.0f;
constexpr float kRowGap = 6.0f;
// Two columns fit: a full one ends at 8 + 7 * 70 + 64 = 562 of the tab's 580, and the second spans
// 568 to 1108 of 1120. Index 16 would start a third column at 1124, beyond the panel, so a tab has
// room for 16 rows.
constexpr int kRowsPerColumn = 8;
constexpr float kButtonHeight = 44.0f;
constexpr float kFont = 18.0f;
// The lock cover leaves the title readable and hides the level, price and button columns.
constexpr float kLockLeft = 130.0f;
// Tabs end left of the money label, which is drawn over the open panel's top edge.
constexpr float kTabWidth = 130.0f;
// The third tab button runs from 12 + 2 * 140 = 292 to 422, while the centred, 220 wide money
// label begins at 450 of the panel's width.
constexpr float kTabSpacing = 140.0f;

const glm::vec4 kPanelColour{0.95f, 0.90f, 0.82f, 0.97f};
const glm::vec4 kRowColour{1.0f, 0.98f, 0.94f, 1.0f};
const glm::vec4 kButtonColour{0.98f, 0.62f, 0.22f, 1.0f};
const glm::vec4 kAdvertColour{0.30f, 0.72f, 0.38f, 1.0f};
const glm::vec4 kTabColour{0.45f, 0.33f, 0.27f, 1.0f};
const glm::vec4 kSelectedTabColour{0.96f, 0.35f, 0.04f, 1.0f};
const glm::vec4 kLockColour{0.25f, 0.25f, 0.28f, 0.92f};
const glm::vec4 kInk{0.20f, 0.14f, 0.10f, 1.0f};
const glm::vec4 kWhite{1.0f};

// A laid-out object that fills its parent rectangle.
GameObject* Fill(Scene& scene, Transform* parent, std::string name) {
  return scene.CreateObject(std::move(name), parent);
}

// Labels start at kFont; a caller wanting another size sets it on the returned Text, as the money
// label does.
Text* AddText(GameObject& object, std::string text, glm::vec4 colour, TextAlignment alignment) {
  auto* label = object.AddComponent<Text>();
  label->text = std::move(text);
  label->color = colour;
  label->fontSize = kFont;
  label->alignment = alignment;
  return label;
}

// The Image is the button's ground and also what UIManager recolours for tabs, so it sits on the
// button's own object. The caption is on a child named Text and so hides with the button.
Button* AddButton(Scene& scene, GameObject& object, glm::vec4 colour, std::string caption) {
  object.AddComponent<Image>()->color = colour;
  auto* button = object.AddComponent<Button>();
  AddText(*Fill(scene, &object.transform(), "Text"), std::move(caption), kWhite,
          TextAlignment::Center);
  return button;
}

// Row-relative placement: left edge at x, vertically centred.
GameObject* InRow(Scene& scene, GameObject& row, std::string name, float x, float width,
                  float height) {
  return CreateWidgetObject(scene, &row.transform(), std::move(name), {0.0f, 0.5f}, {0.0f, 0.5f},
                            {x, 0.0f}, {width, height});
}

// A row's ground and title, at its place in the tab.
GameObject* MakeRow(Scene& scene, GameObject& tab, const UpgradeRowSpec& spec, int index) {
  const int column = index / kRowsPerColumn;
  const int line = index % kRowsPerColumn;
  const glm::vec2 position{12.0f + static_cast<float>(column) * (kRowWidth + 16.0f),
                           8.0f + static_cast<float>(line) * (kRowHeight + kRowGap)};
  GameObject* row = CreateWidgetObject(scene, &tab.transform(), "Row_" + spec.name, {0.0f, 0.0f},
                                       {0.0f, 0.0f}, position, {kRowWidth, kRowHeight});
  row->AddComponent<Panel>()->color = kRowColour;
  AddText(*InRow(scene, *row, "Title", 10.0f, 120.0f, kRowHeight), spec.title, kInk,
          TextAlignment::Left);
  return row;
}

// Added last, so it covers the row's controls and swallows presses on them; hidden at first.
GameObject* AddLock(Scene& scene, GameObject& row) {
  // Starts at 130, where the title ends and the first control begins, and reaches the row's right
  // edge: 540 - 130 = 410 wide.
  GameObject* lock = InRow(scene, row, "LockPanel", kLockLeft, kRowWidth - kLockLeft, kRowHeight);
  auto* cover = lock->AddComponent<Panel>();
  cover->color = kLockColour;
  cover->raycastTarget = true;
  AddText(*Fill(scene, &lock->transform(), "Text"), "Locked", kWhite, TextAlignment::Center);
  lock->SetActive(false);
  return lock;
}

// Packs two groups of level, price and button into the 540 wide row: speed from 130 to 330,
// capacity from 340 to 535. The columns touch within a group, so widening one means shifting those
// to its right.
StateUpInfo BuildRow(Scene& scene, GameObject& tab, const UpgradeRowSpec& spec, int index) {
  GameObject* row = MakeRow(scene, tab, spec, index);
  StateUpInfo info;
  info.stageNode = spec.stageNode;

  info.speedLevel = AddText(*InRow(scene, *row, "SpeedLevel", 130.0f, 50.0f, kRowHeight), "Lv.0",
                            kInk, TextAlignment::Center);
  info.speedNeedMoney = AddText(*InRow(scene, *row, "SpeedNeedMoney", 180.0f, 65.0f, kRowHeight),
                                "", kInk, TextAlignment::Center);
  info.speedUpBtn =
      AddButton(scene, *InRow(scene, *row, "SpeedUpBtn", 245.0f, 85.0f, kButtonHeight),
                kButtonColour, "Speed+");
  // Shares the paid button's rectangle, because RefreshStep shows at most one of the two.
  GameObject* speedAds = InRow(scene, *row, "SpeedAdsBtn", 245.0f, 85.0f, kButtonHeight);
  info.speedAdsBtn = AddButton(scene, *speedAds, kAdvertColour, "Free");
  // A row without a station keeps this one hidden, since the refresh leaves that row's buttons
  // alone.
  speedAds->SetActive(false);

  info.capticalLevel = AddText(*InRow(scene, *row, "CapticalLevel", 340.0f, 50.0f, kRowHeight),
                               "Lv.0", kInk, TextAlignment::Center);
  info.capticalNeedMoney =
      AddText(*InRow(scene, *row, "CapticalNeedMoney", 390.0f, 65.0f, kRowHeight), "", kInk,
              TextAlignment::Center);
  info.capticalUpBtn =
      AddButton(scene, *InRow(scene, *row, "CapticalUpBtn", 455.0f, 80.0f, kButtonHeight),
                kButtonColour, "Carry+");
  GameObject* capticalAds = InRow(scene, *row, "CapticalAdsBtn", 455.0f, 80.0f, kButtonHeight);
  info.capticalAdsBtn = AddButton(scene, *capticalAds, kAdvertColour, "Free");
  capticalAds->SetActive(false);

  // Has to stay the last child added, or later controls would be drawn over the cover and take
  // presses.
  info.lockPanel = AddLock(scene, *row);
  return info;
}

// The away-earnings row: level, rate and cap, price, one step.
OfflineUpInfo BuildOfflineRow(Scene& scene, GameObject& tab, const UpgradeRowSpec& spec,
                              int index) {
  GameObject* row = MakeRow(scene, tab, spec, index);
  OfflineUpInfo info;
  info.level = AddText(*InRow(scene, *row, "Level", 130.0f, 50.0f, kRowHeight), "Lv.0", kInk,
                       TextAlignment::Center);
  // Uses the space of the speed group, up to 385, since this row has a single step. Price and
  // button keep the capacity columns and so line up with the other rows.
  info.earnings = AddText(*InRow(scene, *row, "Earnings", 185.0f, 200.0f, kRowHeight), "", kInk,
                          TextAlignment::Left);
  info.needMoney = AddText(*InRow(scene, *row, "NeedMoney", 390.0f, 65.0f, kRowHeight), "", kInk,
                           TextAlignment::Center);
  info.upBtn = AddButton(scene, *InRow(scene, *row, "UpBtn", 455.0f, 80.0f, kButtonHeight),
                         kButtonColour, "Earn+");
  GameObject* ads = InRow(scene, *row, "AdsBtn", 455.0f, 80.0f, kButtonHeight);
  info.adsBtn = AddButton(scene, *ads, kAdvertColour, "Free");
  ads->SetActive(false);
  info.lockPanel = AddLock(scene, *row);
  return info;
}

}  // namespace

UIManager* BuildUpgradeUI(Scene& scene, std::span<const UpgradeRowSpec> rows) {
  // Built inactive so that the manager's creation step sees its fields filled in.
  GameObject* root = scene.CreateObject("UI", nullptr, false);
  Transform* top = &root->transform();

  GameObject* open = CreateWidgetObject(scene, top, "OpenButton", {1.0f, 0.0f}, {1.0f, 0.0f},
                                        {-16.0f, 16.0f}, {150.0f, 52.0f});
  Button* openButton = AddButton(scene, *open, kButtonColour, "Upgrade");

  GameObject* panel = CreateWidgetObject(scene, top, "UpgradePanel", {0.5f, 0.5f}, {0.5f, 0.5f},
                                         {0.0f, 0.0f}, {kPanelWidth, kPanelHeight});
  auto* background = panel->AddComponent<Panel>();
  background->color = kPanelColour;
  background->raycastTarget = true;  // presses on the panel never reach the joystick
  Transform* inPanel = &panel->transform();

  GameObject* close = CreateWidgetObject(scene, inPanel, "CloseButton", {1.0f, 0.0f}, {1.0f, 0.0f},
                                         {-10.0f, 8.0f}, {44.0f, 44.0f});
  Button* closeButton = AddButton(scene, *close, kLockColour, "X");

  const std::array<const char*, 3> tabNames{"Staff", "Machine", "Item"};
  std::array<Button*, 3> tabButtons{};
  std::array<GameObject*, 3> tabs{};
  for (std::size_t i = 0; i < tabNames.size(); ++i) {
    GameObject* tabButton = CreateWidgetObject(
        scene, inPanel, std::string(tabNames[i]) + "Tab", {0.0f, 0.0f}, {0.0f, 0.0f},
        {12.0f + static_cast<float>(i) * kTabSpacing, 8.0f}, {kTabWidth, 44.0f});
    tabButtons[i] = AddButton(scene, *tabButton, kTabColour, tabNames[i]);
    tabs[i] = CreateWidgetObject(scene, inPanel, std::string(tabNames[i]) + "Panel", {0.0f, 0.0f},
                                 {0.0f, 0.0f}, {0.0f, kTabStrip},
                                 {kPanelWidth, kPanelHeight - kTabStrip});
    // Only the first tab, Staff, starts active; MarkTabs reads this flag in Awake to pick the
    // highlighted button.
    tabs[i]->SetActive(i == 0);
  }
  panel->SetActive(false);

  // After the panel, so that the money stays in sight while it is open.
  GameObject* money = CreateWidgetObject(scene, top, "MoneyLabel", {0.5f, 0.0f}, {0.5f, 0.0f},
                                         {0.0f, 16.0f}, {220.0f, 52.0f});
  auto* moneyGround = money->AddComponent<Image>();
  moneyGround->color = kButtonColour;
  moneyGround->raycastTarget = false;
  Text* moneyText =
      AddText(*Fill(scene, &money->transform(), "Text"), "0", kWhite, TextAlignment::Center);
  moneyText->fontSize = 28.0f;

  // Added while the root is inactive, so Awake has not run yet. The order Staff, Machine, Item in
  // the arrays must match both the fields set here and the values of UpgradeTab, which index tabs
  // below.
  auto* ui = root->AddComponent<UIManager>();
  ui->mainPanel = panel;
  ui->staffPanel = tabs[0];
  ui->machinePanel = tabs[1];
  ui->itemPanel = tabs[2];
  ui->closed = closeButton;
  ui->opend = openButton;
  ui->staffBtn = tabButtons[0];
  ui->machineBtn = tabButtons[1];
  ui->itemBtn = tabButtons[2];
  ui->moneyTxt = moneyText;
  ui->tabColor = kTabColour;
  ui->selectedTabColor = kSelectedTabColour;

  // Next free row index of each tab. The away-earnings row takes a place too; a skipped spec takes
  // none.
  std::array<int, 3> counts{};
  for (const UpgradeRowSpec& spec : rows) {
    const auto tab = static_cast<std::size_t>(spec.tab);
    // A negative tab value becomes very large in the cast, so this one test rejects both ends.
    if (tab >= tabs.size()) continue;
    if (spec.offline) {
      // The manager has one offlineUpInfo: a second such spec would replace the first, whose
      // widgets would stay on screen unbound.
      ui->offlineUpInfo = BuildOfflineRow(scene, *tabs[tab], spec, counts[tab]++);
    } else {
      ui->stateUpInfos.push_back(BuildRow(scene, *tabs[tab], spec, counts[tab]++));
    }
  }

  // Awake binds handlers per entry of stateUpInfos, so each row has to be in the list by now.
  root->SetActive(true);
  return ui;
}

}  // namespace sweetshop
