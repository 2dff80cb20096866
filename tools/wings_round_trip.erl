%% Wings 3D's OBJ import and export without its window, for
%% tools/programs_round_trip.sh: the code that File > Import and File >
%% Export > Wavefront (.obj) run once their dialogs are answered, given the
%% dialogs' answers here. wings_not_running is Wings's own switch for
%% running without the window: the file dialogs then take the name given.
%%
%%   erl -noshell -pa WINGS/ebin -pa WINGS/plugins/import_export -pa . \
%%       -run wings_round_trip main IN.obj OUT.obj SET
%%
%% SET: options joined by '+': triangulate, quadrangulate, no-normals,
%% no-uvs, no-matgroups (one group per material off), swapyz ("Swap Y and Z
%% Axes" on import and export), renamed (each object given the name it had
%% in IN.obj, as a modder types it when the swap refuses the name Wings
%% made of it); anything else (default) keeps the dialogs' defaults.
-module(wings_round_trip).
-export([main/1]).

main([In, Out, Set]) ->
    Opts = string:split(Set, "+", all),
    On = fun (Opt) -> lists:member(Opt, Opts) end,
    wings_pref:init(),
    wings_lang:init(),
    %% The progress bar's process, which the import reports to.
    register(progress_bar, spawn(fun Loop() ->
                                         receive {'$gen_call', From, _} -> gen:reply(From, ok); _ -> ok end,
                                         Loop()
                                 end)),
    Import = [{swap_y_z, On("swapyz")}, {import_scale, 1.0}, {export_scale, 1.0}],
    Tesselation = case {On("triangulate"), On("quadrangulate")} of
                      {true, _} -> triangulate;
                      {_, true} -> quadrangulate;
                      _ -> none
                  end,
    Export = [{group_per_material, not On("no-matgroups")}, {dot_slash_mtllib, false},
              {tesselation, Tesselation}, {swap_y_z, On("swapyz")}, {import_scale, 1.0},
              {export_scale, 1.0}, {subdivisions, 0}, {include_normals, not On("no-normals")},
              {include_uvs, not On("no-uvs")}, {default_filetype, ".png"}],
    St0 = wings_obj:create_folder_system(wings_undo:init(wings_sel:reset(wings:new_st()))),
    put(wings_not_running, {import, In}),
    St1 = wpc_obj:command({file, {import, {obj, Import}}}, St0),
    St = case On("renamed") of
             false -> St1;
             true ->
                 Names = object_names(In),
                 wings_obj:map(fun (#{name := N} = O) -> O#{name := rename(N, Names)} end, St1)
         end,
    put(wings_not_running, {export, Out}),
    ok = wpc_obj:command({file, {export, {obj, Export}}}, St),
    halt().

%% The "o NAME" lines of the file, as bytes.
object_names(File) ->
    {ok, Text} = file:read_file(File),
    [Name || <<"o ", Name/binary>> <- binary:split(Text, [<<"\r\n">>, <<"\n">>], [global])].

%% Wings reads a name's bytes as Latin-1 and keeps its first word: the
%% name in the file whose first word those bytes are, as characters.
rename(Name, Names) ->
    Bytes = list_to_binary(Name),
    case [N || N <- Names, hd(binary:split(N, [<<" ">>, <<"\t">>])) =:= Bytes] of
        [Whole | _] -> unicode:characters_to_list(Whole);
        [] -> Name
    end.
