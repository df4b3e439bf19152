-- The player's data as the lobby sends it at login.
UserDataMgr = UserDataMgr or { data = {} }

function UserDataMgr.SetChief(chief)
    UserDataMgr.data.chief = chief
end

return UserDataMgr
