-- "UPDATE DUAL SET DUMMY = DUMMY": the modify statement of datasets whose posting must write
-- nothing (the dataset layer requires one row changed per applied record). orafce's dual is a
-- view of one constant row, so PostgreSQL refuses any UPDATE of it. An INSTEAD OF trigger
-- accepts an update that leaves DUMMY as it is, counted as one row updated, and refuses any
-- other value, so a statement that means to change dual fails instead of being reported done.

create function oracle.dual_update() returns trigger
language plpgsql as $$
begin
  if new.dummy is distinct from old.dummy then
    raise exception 'cannot change DUAL: DUMMY stays %', old.dummy
      using errcode = 'feature_not_supported';
  end if;
  return new;
end $$;

create trigger dual_update instead of update on oracle.dual
  for each row execute function oracle.dual_update();

grant update (dummy) on oracle.dual to norva_user;
