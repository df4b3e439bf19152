-- The rows of the three tutorial battles, by step id.
--   Event: what the step needs (row 1: { unused, random seed }; a buy row: { deck slot, cell };
--          a merge row: { cell A, cell B }; a watch row: { percent of the own lane }; a timed row:
--          { delay in milliseconds }).
--   SelfInfo / AiInfo (first row of each tutorial): five pairs of hero type and level, then talent ids.
GuideMgr = GuideMgr or {}

local deck = { 1001, 1, 1002, 1, 1003, 1, 1004, 1, 1005, 1 }
local function withTalents(list, ...)
    local out = {}
    for i, v in ipairs(list) do out[i] = v end
    for _, v in ipairs({ ... }) do out[#out + 1] = v end
    return out
end

GuideMgr.rows = {
    -- Tutorial 1: place heroes, watch the first monster walk and die, the fifth arrive, clear the lane.
    [1] = { Event = { 0, 4242 }, SelfInfo = withTalents(deck, 800001, 800002), AiInfo = deck },
    [2] = { Event = { 0, 0 } },
    [3] = { Event = { 0, 1 } },
    [5] = { Event = { 25 } },
    [7] = { Event = { 1, 2 } },
    [8] = { Event = { 2, 3 } },
    [9] = { Event = { 0 } },
    [10] = { Event = { 40 } },
    -- Tutorial 2: buying and merging.
    [15] = { Event = {}, SelfInfo = withTalents(deck, 800001, 800002), AiInfo = deck },
    [16] = { Event = { 0, 0 } },
    [17] = { Event = { 0, 1 } },
    [18] = { Event = { 0, 2 } },
    [19] = { Event = { 0, 1 } },
    [30] = { Event = { 2, 3 } },
    [31] = { Event = { 4, 5 } },
    [32] = { Event = { 6, 7 } },
    [33] = { Event = { 8, 9 } },
    -- Tutorial 3: the lane thresholds, the opponent's talents and two timed steps.
    [36] = { Event = {}, SelfInfo = withTalents(deck, 800001, 800002), AiInfo = withTalents(deck, 800001, 800002) },
    [37] = { Event = { 0, 0 } },
    [38] = { Event = { 1, 1 } },
    [39] = { Event = { 2, 2 } },
    [40] = { Event = { 3, 3 } },
    [41] = { Event = { 4, 4 } },
    [53] = { Event = { 0, 5 } },
    [54] = { Event = { 1, 6 } },
    [55] = { Event = { 2, 7 } },
    [46] = { Event = { 10 } },
    [47] = { Event = { 20 } },
    [48] = { Event = { 30 } },
    [50] = { Event = { 1500 } },
    [52] = { Event = { 2000 } },
}

-- Called as GuideMgr:findGuideTable(id); nil for an unknown step.
function GuideMgr.findGuideTable(self, id)
    return self.rows[id]
end

-- What each tutorial step shows the player: the row's "Hint" (a step without a row gets one with only
-- its hint). Step -1 is the notice after a buy or a merge.
do
    local buy, merge, go = "点击购买英雄", "拖动英雄到相同的英雄上合成", "点击继续"
    local hints = {
        [-1] = "做得好！点击继续",
        [1] = "欢迎来到战场！点击继续", [2] = buy, [3] = buy, [4] = "怪物会从这里出发",
        [5] = "怪物来了！英雄会自动攻击", [6] = "怪物沿着这条路前进", [7] = buy, [8] = buy,
        [9] = "打败了第一个怪物！", [10] = "更多的怪物来了", [11] = "别让怪物走到终点",
        [12] = "英雄越多越强", [13] = "消灭所有怪物", [14] = "完成第一场教学！",
        [15] = "第二场：学习合成英雄", [16] = buy, [17] = buy, [18] = buy, [19] = merge,
        [30] = merge, [31] = merge, [32] = merge, [33] = merge, [34] = "消灭所有怪物",
        [35] = "完成第二场教学！",
        [36] = "第三场：学习天赋技能", [37] = buy, [38] = buy, [39] = buy, [40] = buy, [41] = buy,
        [46] = "注意最前面的怪物", [47] = "对手释放了天赋技能！", [48] = "怪物快到终点了！",
        [53] = buy, [54] = buy, [55] = buy, [58] = "点击释放天赋技能", [67] = "完成全部教学！",
    }
    for step = 1, 67 do hints[step] = hints[step] or go end
    for step, hint in pairs(hints) do
        local row = GuideMgr.rows[step] or {}
        row.Hint = hint
        GuideMgr.rows[step] = row
    end
end

-- Called as GuideMgr:hintOf(step); nil for a step without a hint.
function GuideMgr.hintOf(self, step)
    local row = self.rows[step]
    return row and row.Hint
end

return GuideMgr
