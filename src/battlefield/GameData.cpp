/*
 * Creates the shared state on first use and turns the outcome of a share into a short message.
 * Share asks the current stage's platform to take the line, and for an outcome other than Shared
 * it puts a text on the parent that waits, fades and removes itself.
 */
#include "battlefield/GameData.h"

#include "engine/Action.h"
#include "engine/Label.h"
#include "engine/Stage.h"

GameData* GameData::s_pcIf = nullptr;

GameData* GameData::Inst() {
    if (!s_pcIf) s_pcIf = new GameData();  // lives to the end of the process by design
    return s_pcIf;
}

void GameData::resetSpeed() {
    enemyMinTime = 5.0f;
    enemyMaxTime = 10.0f;
    bigEnemyMinTime = 15.0f;
    bigEnemyMaxTime = 25.0f;
    scrollStep = 1;
}

void GameData::showInsert() {}

void GameData::Share(const std::string& line, engine::Node* parent, engine::Vec2 at) {
    engine::Stage* stage = engine::Stage::current();
    engine::Platform* platform = stage ? stage->getPlatform() : nullptr;
    // Without a stage or a platform the result counts as Unavailable, so the player still gets an
    // answer.
    const engine::ShareResult result = platform ? platform->share(line) : engine::ShareResult::Unavailable;
    if (result == engine::ShareResult::Shared || !parent) return;
    // A notice left from an earlier share goes first, so quick repeats don't stack texts under one
    // tag.
    if (parent->getChildByTag(kShareNoticeTag)) parent->removeChildByTag(kShareNoticeTag, true);
    const char* text = result == engine::ShareResult::Copied ? "Copied to the clipboard"
                                                             : "Sharing is not available here";
    auto notice = engine::TextLabel::create(text, "", 26);
    if (!notice) return;
    notice->setColor({255, 236, 160});
    notice->setPosition(at);
    notice->runAction(engine::Sequence::create(
        {engine::Delay::create(1.6), engine::FadeOut::create(0.4), engine::Call::create([](engine::Node* n, void*) {
             if (n->getParent()) n->removeFromParentAndCleanup(true);
         })}));
    parent->addChild(notice, 50, kShareNoticeTag);
}
