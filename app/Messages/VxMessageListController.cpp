/*
 * Lists the stored messages as rows in a scroll view, opens one on a tap and puts newly sent ones
 * on top. messageModelArray and messageItemViewArray run in parallel, and a row's tag is its index
 * in both, which is how a tap finds its message; code that changes one array must change the other
 * and renumber the tags. Rows are rebuilt from the cache on loading and on the refresh
 * notification, while a sent message is inserted without reading the cache again.
 */
#include "Messages/VxMessageListController.h"

#include "Common/VxTools.h"
#include "Common/VxUserDefaultsMgr.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/CustomerServiceView.h"
#include "Common/Widgets/VxContactUsView.h"
#include "Common/Widgets/VxTitleView.h"
#include "Messages/VxMessageDetailController.h"
#include "Messages/VxMessageListItemView.h"
#include "Storage/VxCacheManager.h"

#include "foundation/Log.h"
#include "foundation/UserDefaults.h"
#include "ui/Image.h"
#include "ui/scroll/ScrollView.h"

#include <algorithm>
#include <cctype>
#include <cmath>

using ui::Rect;

namespace {
const char* const showStripKey = "message_page_show_wechat";
const char* const refreshNotification = "VxRefreshMessageNotification";
} // namespace

VxMessageListController::VxMessageListController()
    : contentScrollView(ui::make<ui::ScrollView>(Rect()))
{
}

VxMessageListController::~VxMessageListController()
{
    // The token means something only after viewDidLoad has registered; a page whose view was never
    // loaded has nothing to remove.
    if (observing) fnd::NotificationCenter::defaultCenter().removeObserver(observer);
}

void VxMessageListController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    view().setBackgroundColor(ui::Color::fromHex("#232323"));
    setupViews();
    messageModelArray = VxCacheManager::shared().loadMessages().value_or(VxMessageModelList{});
    buildMessageItems();
    // Registered here and not in the constructor, where weak_from_this() would still be empty. The
    // closure holds the page weakly, so the notification centre does not keep it alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    observer = fnd::NotificationCenter::defaultCenter().addObserver(
        refreshNotification, weak, [weak](const fnd::Notification&) {
            if (auto self = std::static_pointer_cast<VxMessageListController>(weak.lock()))
                self->reloadMessageData();
        });
    observing = true;
}

void VxMessageListController::applyTheme(const std::string&, const std::string&)
{
    VxBaseViewController::applyTheme("232323", "232323");
}

// Stacks title bar, optional strip and scroll view from the top down, each placed from the frame
// of the one above. With the title bar ending at 70, the list starts at 80, or at 134 when the 54
// high strip is shown.
void VxMessageListController::setupViews()
{
    setupTitleView();
    const ui::Size v = view().frame().size;
    double top = titleView->frame().maxY() + 10;
    // Both conditions are needed; closeCustomerService clears the stored flag, so a closed strip
    // stays away the next time the page is set up.
    if (inChina() && VxUserDefaultsMgr::boolForKey(showStripKey)) {
        customerServiceView().setFrame(Rect(0, top, v.width, 54));
        view().addSubview(strip);
        top = strip->frame().maxY();
    } else if (strip) {
        strip->setHidden(true);
    }
    contentScrollView->setFrame(Rect(0, top, v.width, v.height - top));
    view().addSubview(contentScrollView);
}

void VxMessageListController::setupTitleView()
{
    titleView = ui::make<VxTitleView>(Rect(0, statusBarHeight(), view().frame().width(), 50),
                                      std::string("Message"), weak_from_this());
    titleView->backBtn().setImage(ui::Image::named("cm_back_white"));
    titleView->titleLabel().setTextColor(ui::Color::fromHex("#FFFFFF"));
    view().addSubview(titleView);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    titleView->backClicked = [weak] {
        if (auto self = weak.lock()) self->dismiss(true);
    };
    writeButton = ui::make<ui::Button>(Rect(titleView->frame().maxX() - 16 - 30, 0, 30, 30));
    Rect f = writeButton->frame();
    // Centres the 30 high button on the back button: a middle at 25 puts its top at 10.
    f.origin.y = titleView->backBtn().frame().midY() - 15;
    writeButton->setFrame(f);
    writeButton->setImage(ui::Image::named("message_write"));
    writeButton->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<VxMessageListController>(weak.lock()))
            self->writeMsgAction();
    });
    titleView->addSubview(writeButton);
}

std::shared_ptr<VxMessageListItemView>
VxMessageListController::makeRow(const VxMessageModelPtr& message, double y)
{
    auto row = ui::make<VxMessageListItemView>(
        Rect(0, y, std::floor(contentScrollView->frame().width()), rowHeight));
    // The model has to be set before setupSubviews, which reads the text and the read state from
    // it.
    row->messageModel = message;
    row->setupSubviews();
    // The page owns the row and the row owns the handler, so the handler refers to the page weakly
    // to avoid a cycle.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    row->addTarget(ui::TouchUpInside, [weak](ui::Control& c) {
        if (auto self = std::static_pointer_cast<VxMessageListController>(weak.lock()))
            self->itemAction(static_cast<VxMessageListItemView&>(c));
    });
    return row;
}

// Takes the height from the last row, so the rows must already be placed. Three rows end at 3 * 76
// = 228, which gives a content height of 248. With no rows there is no last one to ask, and the
// content size is left as it is.
void VxMessageListController::setContentHeight()
{
    if (messageItemViewArray.empty()) return;
    ui::Size content = contentScrollView->contentSize();
    content.height = messageItemViewArray.back()->frame().maxY() + 20;
    contentScrollView->setContentSize(content);
}

// Starts over from messageModelArray: old rows are dropped, and row i is placed at 76 * i with tag
// i, so the third row starts at 152.
void VxMessageListController::buildMessageItems()
{
    for (auto sub : contentScrollView->subviews())
        sub->removeFromSuperview();
    messageItemViewArray.clear();
    for (size_t i = 0; i < messageModelArray.size(); ++i) {
        auto row = makeRow(messageModelArray[i], rowHeight * double(i));
        contentScrollView->addSubview(row);
        messageItemViewArray.push_back(row);
        row->setTag(long(i));
    }
    setContentHeight();
}

// Does only half of the insertion. The new row lies over the old first row and shares tag 0 with
// it until relayoutMessageItems moves and renumbers the rows, and the caller has to insert the
// message into messageModelArray itself.
void VxMessageListController::insertMessageItem(const VxMessageModelPtr& message)
{
    auto row = makeRow(message, 0);
    contentScrollView->addSubview(row);
    messageItemViewArray.insert(messageItemViewArray.begin(), row);
    row->setTag(0);
}

void VxMessageListController::relayoutMessageItems()
{
    for (size_t i = 0; i < messageItemViewArray.size(); ++i) {
        auto& row = messageItemViewArray[i];
        row->setTag(long(i));
        row->setFrame(Rect(0, rowHeight * double(i), std::floor(contentScrollView->frame().width()),
                           rowHeight));
    }
    setContentHeight();
}

void VxMessageListController::itemAction(VxMessageListItemView& row)
{
    // The tag comes from the view, so it is checked against the array before it is used as an
    // index.
    const long i = row.tag();
    if (i < 0 || size_t(i) >= messageModelArray.size()) return;
    const VxMessageModelPtr& message = messageModelArray[size_t(i)];
    if (message->direction == Message_Direction::Received && !message->isReaded) {
        // Set before updateReadState, because the row holds the same message object and picks its
        // icon from this flag. Sent messages and replies already read skip the block and are not
        // saved again.
        message->isReaded = true;
        messageItemViewArray[size_t(i)]->updateReadState(true);
        VxCacheManager::shared().saveMessage(message);
    }
    auto detail = std::make_shared<VxMessageDetailController>();
    detail->messageModel = message;
    detail->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    present(detail, true);
}

void VxMessageListController::writeMsgAction()
{
    showContactUs(TopicType::Question);
}

void VxMessageListController::showContactUs(TopicType topic)
{
    // At most one form is kept: an earlier one is taken off the page before a new one is added.
    if (contactUsView) {
        contactUsView->removeFromSuperview();
        contactUsView.reset();
    }
    contactUsView = VxContactUsView::addTo(*this);
    contactUsView->showForTopic(topic, topicName(topic));
    // Weak, since the page holds the form and the form holds this callback.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    contactUsView->messageSend = [weak](const VxMessageModelPtr& message) {
        if (auto self = std::static_pointer_cast<VxMessageListController>(weak.lock()))
            self->insertSentMessage(message);
    };
}

void VxMessageListController::insertSentMessage(const VxMessageModelPtr& message)
{
    // The model goes in first, then its row, then the renumbering; after the last step indexes and
    // tags agree again.
    messageModelArray.insert(messageModelArray.begin(), message);
    insertMessageItem(message);
    relayoutMessageItems();
}

void VxMessageListController::reloadMessageData()
{
    // Without a result from the cache the page shows an empty list.
    messageModelArray = VxCacheManager::shared().loadMessages().value_or(VxMessageModelList{});
    buildMessageItems();
}

void VxMessageListController::closeCustomerService()
{
    if (!strip) return;
    // The strip is hidden but not removed, so its frame can still be read below and
    // hasCustomerServiceView() stays true.
    strip->setHidden(true);
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setBool(showStripKey, false);
    // A failed write is only logged; the strip is gone from this page either way, but may be back
    // the next time.
    if (!defaults.synchronize()) fnd::log("user defaults could not be written");
    Rect f = contentScrollView->frame();
    // The list moves up to where the strip began and grows by the same amount: from 134 to 80 it
    // gains 54 in height.
    f.origin.y = strip->frame().minY();
    f.size.height = view().frame().height() - f.origin.y;
    contentScrollView->setFrame(f);
}

CustomerServiceView& VxMessageListController::customerServiceView()
{
    if (!strip) {
        strip = ui::make<CustomerServiceView>(Rect(0, 0, view().frame().width(), 54));
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        strip->viewClosed = [weak] {
            if (auto self = std::static_pointer_cast<VxMessageListController>(weak.lock()))
                self->closeCustomerService();
        };
    }
    return *strip;
}

void VxMessageListController::backAction()
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // releaseViews runs only after a dismissal. When the page is popped, its views are released
    // together with the page.
    leaveMessagePage(*this, [weak] {
        if (auto self = std::static_pointer_cast<VxMessageListController>(weak.lock()))
            self->releaseViews();
    });
}

void VxMessageListController::releaseViews()
{
    if (titleView) titleView->removeFromSuperview();
    titleView.reset();
    if (contactUsView) contactUsView->removeFromSuperview();
    contactUsView.reset();
    // Only detached, not reset: the scroll view is made once in the constructor and other methods
    // use it without a null check.
    contentScrollView->removeFromSuperview();
    messageModelArray.clear();
    for (auto& row : messageItemViewArray)
        row->removeFromSuperview();
    messageItemViewArray.clear();
}
