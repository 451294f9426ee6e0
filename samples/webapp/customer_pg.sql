-- The sample's customers on a PostgreSQL server, as make_data.js makes them
-- in customer.dbf: made where missing, rows already there kept. The key
-- makes the table writable through the engine's alias.
SET client_min_messages = warning;
CREATE TABLE IF NOT EXISTS customer (
  custno numeric(4,0) PRIMARY KEY,
  name varchar(30),
  city varchar(20),
  state varchar(2),
  active boolean
);
INSERT INTO customer VALUES
  (1, 'Ada Lindqvist', 'Portland', 'OR', true),
  (2, 'Brook Hale', 'Austin', 'TX', false),
  (3, 'Cyd Moreno', 'Seattle', 'WA', true),
  (4, 'Dana Okafor', 'Albany', 'NY', true),
  (5, 'Eli Varga', 'Fresno', 'CA', false)
ON CONFLICT (custno) DO NOTHING;
