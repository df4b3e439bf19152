-- The rows of the three tutorial battles: each step's events, the own side's and the AI's setup.
GuideMgr = GuideMgr or {}

GuideMgr.rows = {
    [1] = { Event = { 1, 2, 3 }, SelfInfo = { 1001, 1003 }, AiInfo = { 2000 } },
    [2] = { Event = { 4, 5 }, SelfInfo = { 1001, 1003, 2001 }, AiInfo = { 2000, 2001 } },
    [3] = { Event = { 6, 7, 8 }, SelfInfo = { 1001, 1003, 2001, 4002 }, AiInfo = { 2000, 2001, 4002 } },
}

-- Called as GuideMgr:findGuideTable(id); nil for an unknown step.
function GuideMgr.findGuideTable(self, id)
    return self.rows[id]
end

return GuideMgr
