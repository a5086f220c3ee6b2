-- Tallo delivered rows (SQLite), run once after schema.sql, inside the same
-- transaction, when a new database is built (tallo-admin init).
--
-- Navigation icons. Groups (modules) and items (menus) draw from one image
-- list; the main window also gives its two fixed help items image 2.
-- One line per imageindex, with what the icon shows:
--   0  基础资料 (group)        an index card with a tag: the shop's master data
--   1  日常业务 (group)        a shopping bag: the day's business
--   2  系统帮助 (group, and the fixed items 帮助主题 / 关于)
--                              a question mark in a circle
--   3  库存管理 (group)        a warehouse with a roof over stacked boxes
--   4  查询报表 (group)        a bar chart
--   5  系统管理 (group)        a gear wheel
--   6  商品类别               a small tree of folders
--   7  商品目录               a price tag
--   8  品牌设置               a ribbon rosette (trademark badge)
--   9  厂商档案               a factory with a chimney
--  10  会员档案               a person beside a membership card
--  11  零售收款方式           a wallet with a coin and a bank card
--  12  进货单                 a delivery truck carrying a box
--  13  前台销售               a cash register
--  14  销售查询               a till receipt under a magnifying glass
--  15  盘点单                 a clipboard with a ticked list
--  16  成本计算               a calculator
--  17  库存整理               stacked boxes with two circular arrows
--  18  期初余额               a box with a small starting flag
--  19  销售收款明细表         coins beside list lines
--  20  销售收款统计           coins beside a sum sign (Σ)
--  21  商品销售明细表         a price tag beside list lines
--  22  商品销售汇总表         a price tag beside a sum sign (Σ)
--  23  商品进货汇总表         a delivery truck beside a sum sign (Σ)
--  24  库存数量查询           stacked boxes under a magnifying glass
--  25  库存成本分析           stacked boxes with a coin
--  26  经营利润分析           a rising line chart with a yuan sign (¥)
--  27  参数设置               three slider controls
--  28  操作员设置             two people
--  29  操作员权限设置         a key in front of a person
--  30  修改密码               a padlock with a pencil
--  31  数据备份               a database drum with an arrow into an archive box
--  32  数据恢复               a database drum with a circular arrow back
--  33  数据初始化             a database drum with an eraser
--
-- Group ids are ordered as a shop works: master data first, then the day's
-- business, stock, reports, administration and help. Item ids carry their
-- group in the hundreds (module 11 -> 11xx). The main window opens the group
-- with index 1 on a fresh install, which is 日常业务 (front desk, purchases).
--
-- Windows that only other windows open (bill lists, editors, pickers, the
-- held-sale and sale look-up lists, supplier categories, member types) have
-- no item of their own; 关于 is one of the help group's fixed items.

-- Navigation groups --------------------------------------------------------------

insert into modules (moduleid, modulename, imageindex) values
  (10, '基础资料', 0),
  (11, '日常业务', 1),
  (12, '库存管理', 3),
  (13, '查询报表', 4),
  (14, '系统管理', 5),
  (15, '系统帮助', 2);

-- Navigation items ---------------------------------------------------------------
-- showtype: IN opens a tab page, MD a modal dialog. menutype T: a task the main
-- window runs itself (new purchase bill, new stock-take bill, stock reorganisation).
-- The captions of 1101, 1102, 1103, 1307 and 1309 are also the page captions of
-- the home-page buttons, so both open the same page.

insert into menus (menuid, moduleid, menuname, classname, showtype, menutype, imageindex, flag) values
  (1001, 10, '商品类别',       'TfrmGoodsType',   'IN', 'F',  6, 0),
  (1002, 10, '商品目录',       'TfrmGoods',       'IN', 'F',  7, 0),
  (1003, 10, '品牌设置',       'TfrmBrand',       'MD', 'F',  8, 0),
  (1004, 10, '厂商档案',       'TfrmSeller',      'IN', 'F',  9, 0),
  (1005, 10, '会员档案',       'TfrmMember',      'IN', 'F', 10, 0),
  (1006, 10, '零售收款方式',   'TfrmSkType',      'MD', 'F', 11, 0),

  (1101, 11, '进货单',         'TfrmDjCg',        'IN', 'T', 12, 0),
  (1102, 11, '前台销售',       'TfrmDjLs',        'IN', 'F', 13, 0),
  (1103, 11, '销售查询',       'TfrmDjLsQry',     'IN', 'F', 14, 0),

  (1201, 12, '盘点单',         'TfrmDjPd',        'IN', 'T', 15, 0),
  (1202, 12, '成本计算',       'TfrmCbCalc',      'MD', 'F', 16, 0),
  (1203, 12, '库存整理',       'Yewh',            'MD', 'T', 17, 0),
  (1204, 12, '期初余额',       'TfrmQcye',        'IN', 'F', 18, 0),

  (1301, 13, '销售收款明细表', 'TfrmLsskQry',     'IN', 'F', 19, 0),
  (1302, 13, '销售收款统计',   'TfrmLsskSum',     'IN', 'F', 20, 0),
  (1303, 13, '商品销售明细表', 'TfrmLsspQry',     'IN', 'F', 21, 0),
  (1304, 13, '商品销售汇总表', 'TfrmLsspSum',     'IN', 'F', 22, 0),
  (1305, 13, '商品进货汇总表', 'TfrmCgSpSum',     'IN', 'F', 23, 0),
  (1307, 13, '库存数量查询',   'TfrmKcQry',       'IN', 'F', 24, 0),
  (1308, 13, '库存成本分析',   'TfrmKcSumCb',     'IN', 'F', 25, 0),
  (1309, 13, '经营利润分析',   'TfrmSpMlb',       'IN', 'F', 26, 0),

  (1401, 14, '参数设置',       'TfrmParams',      'MD', 'F', 27, 0),
  (1402, 14, '操作员设置',     'TfrmOperator',    'MD', 'F', 28, 0),
  (1403, 14, '操作员权限设置', 'TfrmRoleList',    'IN', 'F', 29, 0),
  (1404, 14, '修改密码',       'TfrmOperatorPwd', 'MD', 'F', 30, 0),
  (1405, 14, '数据备份',       'TfrmBackup',      'MD', 'F', 31, 0),
  (1406, 14, '数据恢复',       'TfrmRestore',     'MD', 'F', 32, 0),
  (1407, 14, '数据初始化',     'TfrmInit',        'MD', 'F', 33, 0);

-- Function buttons of the front-desk sale, in panel order. F1 stays with the
-- input box; Enter adds the item typed; Page Up/Down page the panel; the arrow
-- keys move between lines. "+" and "*" are the keypad keys, which never type
-- into the input box; "*" attaches a member here and in checkout alike.
-- Clearing the whole sale sits on F12, away from the keys used while ringing up.
-- The shift hand-over (交班) sits on F11: F10 belongs to the main window.

insert into menus2 (menuid, funcid, funcname, funccode, hotkey, flag) values
  (1102,  1, '结账(+)',        'SAVE',  '+',   0),
  (1102,  2, '刷会员(*)',      'VIP',   '*',   0),
  (1102,  3, '数量(F2)',       'SL',    'F2',  0),
  (1102,  4, '折扣(F3)',       'ZK',    'F3',  0),
  (1102,  5, '优惠(F4)',       'DIS',   'F4',  0),
  (1102,  6, '改价(F5)',       'PRICE', 'F5',  0),
  (1102,  7, '赠送(F6)',       'FREE',  'F6',  0),
  (1102,  8, '退货(F7)',       'BACK',  'F7',  0),
  (1102,  9, '删除商品(Del)',  'DEL',   'DEL', 0),
  (1102, 10, '挂单/取单(F8)',  'UP',    'F8',  0),
  (1102, 11, '查询单据(F9)',   'PRT',   'F9',  0),
  (1102, 12, '整单清除(F12)',  'CLEAR', 'F12', 0),
  (1102, 13, '交班(F11)',      'JB',    'F11', 0);

-- Category code rules: three levels of two characters (01, 0101, 010101).

insert into codes (codeno, maxstep, len1, len2, len3, len4, len5, len6) values
  ('GOODSTYPE',  3, 2, 2, 2, 0, 0, 0),
  ('SELLERTYPE', 3, 2, 2, 2, 0, 0, 0);

-- Bill numbering: purchase CG000001, front-desk sale LS00000001, stock-take PD000001.

insert into djparams (djtype, prefix, len, maxno) values
  ('101', 'CG', 6, 0),
  ('203', 'LS', 8, 0),
  ('302', 'PD', 6, 0);

-- System parameters: the business name until the parameters window sets it,
-- weighted-average costing, no negative-stock check on stock-take bills.

insert into params (pcode, pvalue) values
  ('DW',     '未设置'),
  ('CBTYPE', '0'),
  ('KC',     '0');

-- Payment types. Cash is paid through the cash box of checkout, not a button,
-- and takes no hot key; a bank card gives no cash change.

insert into sktype (skno, skname, xh, shift, hotkey, stopflag, jfflag, zlflag, btnflag, sysflag, score) values
  ('CASH', '现金',   1, '', '',   'F', 'F', 'F', 'F', 'T', 0),
  ('BANK', '银行卡', 2, '', 'F2', 'F', 'F', 'T', 'T', 'T', 0);

-- The built-in operator; no password until one is set.

insert into operator (operno, opername, pwd) values
  ('001', 'admin', '');
