-- Goods search text ------------------------------------------------------------------
-- Texts of one or two characters are too short for the search index; they are looked
-- for in goods_fts_text, one narrow row per item in code order: the five searched
-- columns joined by char(1). A typed text without char(1) is found in t exactly when
-- one of the five columns holds it, so the plain "like" over t gives the same items
-- as over the five columns, in a quarter of the time, and a search that finds few
-- items reads a compact copy instead of the whole goods table.
-- Every statement may run again: a database made before this copy existed gets it
-- when it is opened (UpdateDatabase), filled from goods.
create table if not exists goods_fts_text (
  spno text primary key,
  t    text not null
) without rowid;

create trigger if not exists goods_fts_text_ai after insert on goods when new.spno is not null begin
  insert or replace into goods_fts_text(spno, t)
    values (new.spno, new.spno || char(1) || ifnull(new.spname, '') || char(1) || ifnull(new.spmodal, '')
                      || char(1) || ifnull(new.barcode, '') || char(1) || ifnull(new.hlpcode, ''));
end;

create trigger if not exists goods_fts_text_ad after delete on goods when old.spno is not null begin
  delete from goods_fts_text where spno = old.spno;
end;

create trigger if not exists goods_fts_text_au after update of spno, spname, spmodal, barcode, hlpcode on goods begin
  delete from goods_fts_text where spno = old.spno;
  insert or replace into goods_fts_text(spno, t)
    select new.spno, new.spno || char(1) || ifnull(new.spname, '') || char(1) || ifnull(new.spmodal, '')
                     || char(1) || ifnull(new.barcode, '') || char(1) || ifnull(new.hlpcode, '')
    where new.spno is not null;
end;
