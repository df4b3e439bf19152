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

return GuideMgr
