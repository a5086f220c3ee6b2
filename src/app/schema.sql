-- Tallo database schema (SQLite).
-- Types: codes and texts TEXT, whole numbers INTEGER, money/quantities/points REAL,
-- dates TEXT in the one form 'yyyy-MM-dd HH:mm:ss' (so ranges and ordering work as text),
-- flags 'T'/'F'. Bill ids are assigned by the program; only memberadjust.pid and
-- kjq.pid are AutoNumber columns (AUTOINCREMENT, reset through sqlite_sequence).

-- 1. Configuration and security -------------------------------------------------

create table params (
  pcode  text primary key,
  pvalue text
);

create table operator (
  operno   text primary key,
  opername text,
  pwd      text            -- Argon2id hash, or empty for no password
);

create table modules (
  moduleid   integer primary key,
  modulename text,
  imageindex integer
);

create table menus (
  menuid     integer primary key,
  moduleid   integer,
  menuname   text,
  classname  text,
  showtype   text,
  menutype   text,
  imageindex integer,
  flag       integer default 0
);

create table menus2 (
  menuid   integer not null,
  funcid   integer not null,
  funcname text,
  funccode text,
  hotkey   text,
  flag     integer default 0,
  primary key (menuid, funcid)
);

create table rolelist (
  operno text not null,
  menuid integer not null,
  primary key (operno, menuid)
);

create table rolelist2 (
  operno text not null,
  menuid integer not null,
  funcid integer not null,
  primary key (operno, menuid, funcid)
);

create table codes (
  codeno  text primary key,
  maxstep integer,
  len1 integer, len2 integer, len3 integer,
  len4 integer, len5 integer, len6 integer
);

create table djparams (
  djtype text primary key,
  prefix text,
  len    integer,
  maxno  integer default 0
);

-- 2. Master data ----------------------------------------------------------------

create table goods (
  spno     varchar(20) primary key,
  spname   varchar(60),
  spmodal  varchar(60),
  spdw     varchar(10),
  hlpcode  varchar(20),
  barcode  varchar(20),
  typeno   varchar(20),
  brandno  varchar(20),
  mm       varchar(200),
  inprice  real,
  xsprice  real,
  lsprice  real,
  vipprice real,
  score    real,
  cbsl     real,
  cbje     real,
  qcsl     real,
  qcje     real
);
create index goods_barcode on goods(barcode);
create index goods_typeno on goods(typeno);
create index goods_brandno on goods(brandno);
create index goods_hlpcode on goods(hlpcode);
create index goods_name on goods(spname, spmodal);

create table goodstype (
  typeno   text primary key,
  typename text
);

create table brand (
  brandno   text primary key,
  brandname text
);

create table seller (
  sellerno   varchar(20) primary key,
  sellername varchar(60),
  hlpcode    varchar(20),
  typeno     varchar(20),
  addr       varchar(50),
  phone      varchar(30),
  psn        varchar(20),
  postno     varchar(10),
  bank       varchar(30),
  accno      varchar(30),
  taxno      varchar(30),
  mm         varchar(50),
  qcje       real            -- opening prepayment, shown by the supplier picker
);
create index seller_typeno on seller(typeno);
create index seller_name on seller(sellername);

create table sellertype (
  typeno   text primary key,
  typename text
);

create table member (
  membercode varchar(20) primary key,
  membername varchar(50),
  typeno     varchar(20),
  sex        varchar(2),
  phone      varchar(20),
  addr       varchar(50),
  email      varchar(50),
  sfz        varchar(20),
  birthday   text,
  createdate text default (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')), -- the day the card is made
  overdate   text,
  qcscore    real,
  hjscore    real,
  hjje       real,
  state      varchar(10),
  mm         varchar(50)
);
create index member_typeno on member(typeno);
create index member_name on member(membername);
create index member_phone on member(phone);

create table membertype (
  typeno   text primary key,
  typename text,
  zktype   text,
  zkd      real,
  jftype   text,
  jfrate   real
);

create table memberadjust (
  pid        integer primary key autoincrement,
  addate     text,
  ad_psn     text,
  membercode text,
  adscore    real,
  admm       text
);
create index memberadjust_member on memberadjust(membercode);

create table sktype (
  skno     text primary key,
  skname   text,
  xh       integer,
  shift    text,
  hotkey   text,
  stopflag text,
  jfflag   text,
  zlflag   text,
  btnflag  text,
  sysflag  text,
  score    real
);

-- 3. Bills ------------------------------------------------------------------------
-- djm2/djd2 repeat djm/djd column for column: voiding copies with "select *".
-- A reversal (红冲) links both bills: hcpid of the reversed bill names its
-- reversing copy, hcfrom of the copy names the reversed bill. Neither bill of
-- such a pair may be changed, voided or reversed again.

create table djm (
  pid        integer primary key,
  djtype     text,
  djno       text,
  djdate     text,
  psn_dj     text,
  sellerno   text,
  membercode text,
  hjje       real,
  skje       real,
  zlje       real,
  score      real,
  mm         text,
  hcpid      integer,
  hcfrom     integer
);
create index djm_type_date on djm(djtype, djdate);
create index djm_date on djm(djdate);
create index djm_djno on djm(djno);
create index djm_seller on djm(sellerno);
create index djm_member on djm(membercode);
create index djm_psn on djm(psn_dj);

create table djd (
  pid      integer not null,
  xh       integer not null,
  spno     varchar(20),
  sl       real,
  price    real,
  je       real,
  price1   real,
  zkd      real,
  opertype varchar(10),
  cbje     real,
  outsl    real,
  inprice  real,
  pccode   text,
  primary key (pid, xh)
);
create index djd_spno on djd(spno);

create table djsk (
  pid    integer not null,
  xh     integer not null,
  skno   text,
  skname text,
  skje   real,
  skcode text,
  mm     text,
  primary key (pid, xh)
);
create index djsk_skno on djsk(skno);

create table djm2 (
  pid        integer primary key,
  djtype     text,
  djno       text,
  djdate     text,
  psn_dj     text,
  sellerno   text,
  membercode text,
  hjje       real,
  skje       real,
  zlje       real,
  score      real,
  mm         text,
  hcpid      integer,
  hcfrom     integer
);
create index djm2_type_date on djm2(djtype, djdate);
create index djm2_seller on djm2(sellerno);
create index djm2_member on djm2(membercode);
create index djm2_psn on djm2(psn_dj);

create table djd2 (
  pid      integer not null,
  xh       integer not null,
  spno     varchar(20),
  sl       real,
  price    real,
  je       real,
  price1   real,
  zkd      real,
  opertype varchar(10),
  cbje     real,
  outsl    real,
  inprice  real,
  pccode   text,
  primary key (pid, xh)
);
create index djd2_spno on djd2(spno);

create table djsk2 (
  pid    integer not null,
  xh     integer not null,
  skno   text,
  skname text,
  skje   real,
  skcode text,
  mm     text,
  primary key (pid, xh)
);
create index djsk2_skno on djsk2(skno);

-- Held (suspended) front-desk sales.
create table djm3 (
  pid        integer primary key,
  djtype     text,
  djno       text,
  djdate     text,
  psn_dj     text,
  sellerno   text,
  membercode text,
  hjje       real,
  skje       real,
  zlje       real,
  score      real,
  mm         text
);

create table djd3 (
  pid      integer not null,
  xh       integer not null,
  spno     varchar(20),
  sl       real,
  price    real,
  je       real,
  price1   real,
  zkd      real,
  opertype varchar(10),
  cbje     real,
  outsl    real,
  inprice  real,
  pccode   text,
  primary key (pid, xh)
);

-- Fee bills: only checked for references.
create table djmfee (
  pid    integer primary key,
  psn_dj text
);
create table djmfee2 (
  pid    integer primary key,
  psn_dj text
);

-- 4. Stock and costing -------------------------------------------------------------

create table bala (
  spno   varchar(20) primary key,
  qcsl   real,
  qcje   real,
  grsl   real,
  fgsl   real,
  xssl   real,
  fxsl   real,
  lssl   real,
  pdsl   real,
  pccode text
);

create table kjq (
  pid    integer primary key autoincrement,
  xyear  integer,
  xmonth integer,
  sdate  text,
  edate  text,
  cbflag text
);

-- Shift hand-overs (交班) of the front desk: one jbjl row per hand-over of an operator,
-- with the figures of his front-desk bills (type 203) whose id lies in (frompid, topid];
-- jbsk holds its amounts by payment type. Ids are assigned by the program.
create table jbjl (
  pid      integer primary key,
  operno   text,
  opername text,
  sdate    text,     -- the previous hand-over (the first sale for the first one)
  edate    text,     -- time of the hand-over
  frompid  integer,
  topid    integer,
  xscount  integer,  -- sales: bills with a total of 0 or more
  xsje     real,
  thcount  integer,  -- returns: bills with a negative total
  thje     real,
  hjje     real,
  zlje     real,     -- change paid
  xjje     real,     -- cash expected in the drawer
  mm       text
);
create index jbjl_operno on jbjl(operno, pid);

create table jbsk (
  pid    integer not null,
  xh     integer not null,
  skno   text,
  skname text,
  skje   real,
  primary key (pid, xh)
);

-- 5. Goods search index ---------------------------------------------------------------
-- The quick search matches a typed text anywhere in spno, spname, spmodal, barcode and
-- hlpcode. goods_fts_doc holds those five columns of every item under a stable integer
-- id (goods has no integer key, and a VACUUM may renumber its rowids); two indexes over
-- it pick the candidates, and the plain "like" on the copy then decides, so the result
-- is exactly that of scanning goods:
--   goods_fts       FTS5 trigram index of the five columns (texts of 3 to 5 characters);
--   goods_fts_gram  every 6-character piece of the lower-cased columns (texts of 6 or more,
--                   bar codes above all: one index probe instead of crossing long lists).
-- The triggers keep all three in step with goods; RebuildGoodsSearchIndex() (lib/DBFun)
-- rebuilds them from goods.
create table goods_fts_doc (
  id      integer primary key,
  spno    text not null unique,
  spname  text,
  spmodal text,
  barcode text,
  hlpcode text
);

create virtual table goods_fts using fts5(
  spno, spname, spmodal, barcode, hlpcode,
  content='goods_fts_doc', content_rowid='id', tokenize='trigram', detail=none
);

create table goods_fts_gram (
  gram text not null,
  id   integer not null,
  primary key (gram, id)
) without rowid;

create trigger goods_fts_ai after insert on goods when new.spno is not null begin
  insert into goods_fts_doc(spno, spname, spmodal, barcode, hlpcode)
    values (new.spno, new.spname, new.spmodal, new.barcode, new.hlpcode);
  insert into goods_fts(rowid, spno, spname, spmodal, barcode, hlpcode)
    select id, spno, spname, spmodal, barcode, hlpcode from goods_fts_doc where spno = new.spno;
  insert or ignore into goods_fts_gram(gram, id)
    with recursive
      d as (select * from goods_fts_doc where spno = new.spno),
      v(id, t) as (select id, lower(spno) from d union all select id, lower(spname) from d
                   union all select id, lower(spmodal) from d union all select id, lower(barcode) from d
                   union all select id, lower(hlpcode) from d),
      p(id, t, i) as (select id, t, 1 from v where length(t) >= 6
                      union all select id, t, i + 1 from p where i + 6 <= length(t))
    select substr(t, i, 6), id from p;
end;

create trigger goods_fts_ad after delete on goods when old.spno is not null begin
  insert into goods_fts(goods_fts, rowid, spno, spname, spmodal, barcode, hlpcode)
    select 'delete', id, spno, spname, spmodal, barcode, hlpcode from goods_fts_doc where spno = old.spno;
  delete from goods_fts_gram
    where id = (select id from goods_fts_doc where spno = old.spno)
      and gram in (
        with recursive
          d as (select * from goods_fts_doc where spno = old.spno),
          v(t) as (select lower(spno) from d union all select lower(spname) from d
                   union all select lower(spmodal) from d union all select lower(barcode) from d
                   union all select lower(hlpcode) from d),
          p(t, i) as (select t, 1 from v where length(t) >= 6
                      union all select t, i + 1 from p where i + 6 <= length(t))
        select substr(t, i, 6) from p);
  delete from goods_fts_doc where spno = old.spno;
end;

create trigger goods_fts_au after update of spno, spname, spmodal, barcode, hlpcode on goods begin
  insert into goods_fts(goods_fts, rowid, spno, spname, spmodal, barcode, hlpcode)
    select 'delete', id, spno, spname, spmodal, barcode, hlpcode from goods_fts_doc where spno = old.spno;
  delete from goods_fts_gram
    where id = (select id from goods_fts_doc where spno = old.spno)
      and gram in (
        with recursive
          d as (select * from goods_fts_doc where spno = old.spno),
          v(t) as (select lower(spno) from d union all select lower(spname) from d
                   union all select lower(spmodal) from d union all select lower(barcode) from d
                   union all select lower(hlpcode) from d),
          p(t, i) as (select t, 1 from v where length(t) >= 6
                      union all select t, i + 1 from p where i + 6 <= length(t))
        select substr(t, i, 6) from p);
  delete from goods_fts_doc where spno = old.spno;
  insert into goods_fts_doc(spno, spname, spmodal, barcode, hlpcode)
    select new.spno, new.spname, new.spmodal, new.barcode, new.hlpcode where new.spno is not null;
  insert into goods_fts(rowid, spno, spname, spmodal, barcode, hlpcode)
    select id, spno, spname, spmodal, barcode, hlpcode from goods_fts_doc where spno = new.spno;
  insert or ignore into goods_fts_gram(gram, id)
    with recursive
      d as (select * from goods_fts_doc where spno = new.spno),
      v(id, t) as (select id, lower(spno) from d union all select id, lower(spname) from d
                   union all select id, lower(spmodal) from d union all select id, lower(barcode) from d
                   union all select id, lower(hlpcode) from d),
      p(id, t, i) as (select id, t, 1 from v where length(t) >= 6
                      union all select id, t, i + 1 from p where i + 6 <= length(t))
    select substr(t, i, 6), id from p;
end;
